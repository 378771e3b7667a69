// A TCP relay that runs under Wine: the smoke test's Linux client talks to the program through
// it, so that each connection the program sees comes from a Windows process of the same account
// (a Linux process is no Windows process, and the program refuses connections it cannot place).
// Usage: relay.exe LISTEN_PORT TARGET_PORT
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <thread>

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

void pump(SOCKET from, SOCKET to) {
  char buf[65536];
  for (;;) {
    const int n = recv(from, buf, sizeof buf, 0);
    if (n <= 0) break;
    for (int sent = 0; sent < n;) {
      const int m = send(to, buf + sent, n - sent, 0);
      if (m <= 0) {
        shutdown(from, SD_BOTH);
        return;
      }
      sent += m;
    }
  }
  shutdown(to, SD_SEND);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  const int target = std::atoi(argv[2]);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at = loopback(std::atoi(argv[1]));
  if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return 1;
  if (listen(listener, SOMAXCONN) != 0) return 1;
  for (;;) {
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    std::thread([client, target] {
      SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      sockaddr_in to = loopback(target);
      if (connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        std::thread back(pump, server, client);
        pump(client, server);
        back.join();
      }
      closesocket(server);
      closesocket(client);
    }).detach();
  }
}

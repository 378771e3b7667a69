// Whose socket listens on a port, as the kernel's sock_diag tells it: this account's listener is
// its own, another account's is another's, and a port only bound, or free, has no known owner.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "support/fake_platform.hpp"
#include "support/process.hpp"
#include "support/wait_until.hpp"

namespace korvalen {
namespace {

// A socket bound to addr with a port the system assigns, listening or not; the port.
std::pair<int, std::uint16_t> socketOn(in_addr_t addr, bool listening) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return {fd, 0};
  if (listening && ::listen(fd, 4) != 0) return {fd, 0};
  socklen_t len = sizeof at;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
  return {fd, ntohs(at.sin_port)};
}

TEST(PortListener, TellsOwnListenersFromPortsWithoutOne) {
  for (in_addr_t addr : {INADDR_LOOPBACK, INADDR_ANY}) {
    const auto [fd, port] = socketOn(addr, true);
    ASSERT_NE(port, 0);
    EXPECT_EQ(shell::system().portListener(port), shell::Owner::own) << addr;
    // The client end of a connection to it is no listener.
    const auto [client, clientPort] = socketOn(INADDR_LOOPBACK, false);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    EXPECT_EQ(shell::system().portListener(clientPort), shell::Owner::unknown) << "a client's port";
    ::close(client);
    ::close(fd);
    EXPECT_EQ(shell::system().portListener(port), shell::Owner::unknown) << "closed";
  }
  const auto [fd, port] = socketOn(INADDR_LOOPBACK, false);
  ASSERT_NE(port, 0);
  EXPECT_EQ(shell::system().portListener(port), shell::Owner::unknown) << "bound without listening";
  ::close(fd);
}

TEST(PortListener, AnotherAccountsListenerIsAnothers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another account";
  testing::TempDir dir;
  const auto portFile = dir.path() / "port";
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0777));
  testing::Process other({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                          "--", "/usr/bin/python3", "-c",
                          "import os, socket, sys, time\n"
                          "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(4)\n"
                          "open(sys.argv[1] + '.tmp', 'w').write(str(s.getsockname()[1]))\n"
                          "os.rename(sys.argv[1] + '.tmp', sys.argv[1])\n"
                          "time.sleep(60)\n",
                          portFile.string()},
                         {});
  ASSERT_TRUE(testing::waitUntil([&] { return std::filesystem::exists(portFile); }));
  const int port = std::atoi(testing::readFile(portFile).c_str());
  ASSERT_GT(port, 0);
  EXPECT_EQ(shell::system().portListener(static_cast<std::uint16_t>(port)), shell::Owner::other);
}

}  // namespace
}  // namespace korvalen

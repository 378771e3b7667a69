// Under Wine: whose socket listens on a port. A listener of this process is its own; a port that
// is only bound, or free, has no listener whose owner could be told.
// Windows headers depend on their order (winsock2 before windows).
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include "platform/platform.hpp"

namespace korvalen {
namespace {

struct Sockets : ::testing::Test {
  void SetUp() override {
    WSADATA wsa;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  }
  void TearDown() override { ::WSACleanup(); }

  // A socket bound to addr:0 as the program configures its own; its port.
  static std::pair<SOCKET, std::uint16_t> bound(ULONG addr) {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    shell::system().configureListener(static_cast<std::intptr_t>(s));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return {s, 0};
    int len = sizeof at;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &len);
    return {s, ntohs(at.sin_port)};
  }
};

TEST_F(Sockets, TheProgramsOwnListenerIsRecognisedAsOwn) {
  // Made as the server makes its own: configured, bound, listening, then claimed.
  const auto [s, port] = bound(INADDR_LOOPBACK);
  ASSERT_NE(port, 0);
  ASSERT_EQ(::listen(s, 4), 0);
  shell::system().claimListener(static_cast<std::intptr_t>(s));
  EXPECT_EQ(shell::system().portListener(port), shell::Owner::own);
  ::closesocket(s);
  EXPECT_EQ(shell::system().portListener(port), shell::Owner::unknown)
      << "nothing listens there any more";
}

TEST_F(Sockets, AListenerOnEveryAddressIsTheOneThatLoopbackReaches) {
  const auto [s, port] = bound(INADDR_ANY);
  ASSERT_NE(port, 0);
  ASSERT_EQ(::listen(s, 4), 0);
  shell::system().claimListener(static_cast<std::intptr_t>(s));
  EXPECT_EQ(shell::system().portListener(port), shell::Owner::own);
  ::closesocket(s);
}

TEST_F(Sockets, APortBoundWithoutListeningHasNoKnownOwner) {
  const auto [s, port] = bound(INADDR_LOOPBACK);
  ASSERT_NE(port, 0);
  EXPECT_EQ(shell::system().portListener(port), shell::Owner::unknown);
  ::closesocket(s);
}

}  // namespace
}  // namespace korvalen

// The owner of a loopback connection, asked of the kernel by the connection's exact ends: only
// an established connection with both addresses and ports equal names its account.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/platform.hpp"
#include "support/wait_until.hpp"

namespace korvalen::shell {
namespace {

constexpr std::uint32_t loopback = 0x7f000001, loopback2 = 0x7f000002;

sockaddr_in address(std::uint32_t host, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(host);
  a.sin_port = htons(port);
  return a;
}

Endpoint endOf(int fd, bool local) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (local) {
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  } else {
    getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len);
  }
  return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

// A connection on loopback from the given address, as the server's accepted socket sees it.
struct Connection {
  int listener = -1, client = -1, served = -1;
  Endpoint from, to;

  explicit Connection(std::uint32_t clientAddress) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto at = address(loopback, 0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 4))
      return;
    const Endpoint listening = endOf(listener, true);
    client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto source = address(clientAddress, 0);
    auto target = address(listening.address, listening.port);
    if (bind(client, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
      return;
    served = accept(listener, nullptr, nullptr);
    from = endOf(served, false);
    to = endOf(served, true);
  }
  ~Connection() {
    for (int fd : {client, served, listener})
      if (fd >= 0) close(fd);
  }
};

TEST(ConnectionOwner, OnlyTheExactEstablishedConnectionNamesItsAccount) {
  for (std::uint32_t from : {loopback, loopback2}) {
    Connection c(from);
    ASSERT_GE(c.served, 0);
    EXPECT_EQ(c.from.address, from);
    EXPECT_EQ(system().connectionOwner(c.from, c.to), Owner::own);
    // The same ports with another address at either end, or another port: no such connection.
    const std::uint32_t elsewhere = from == loopback ? loopback2 : loopback;
    EXPECT_EQ(system().connectionOwner({elsewhere, c.from.port}, c.to), Owner::other);
    EXPECT_EQ(system().connectionOwner(c.from, {loopback2, c.to.port}), Owner::other);
    EXPECT_EQ(system().connectionOwner({from, static_cast<std::uint16_t>(c.from.port + 1)}, c.to),
              Owner::other);
  }
}

TEST(ConnectionOwner, AClosedEndIsNoOnesEvenWhileTheKernelStillListsIt) {
  Connection c(loopback);
  ASSERT_GE(c.served, 0);
  // The client closes first: its end waits for the server's close, then lingers in TIME_WAIT,
  // which the kernel lists with uid 0 (as root's own connection would be).
  close(c.client);
  c.client = -1;
  EXPECT_EQ(system().connectionOwner(c.from, c.to), Owner::other);
  close(c.served);
  c.served = -1;
  EXPECT_EQ(system().connectionOwner(c.from, c.to), Owner::other);
}

}  // namespace
}  // namespace korvalen::shell

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/owner.hpp"

namespace korvalen::shell {
namespace {

// The kernel's own record of one socket, looked up by its exact addresses (no table is walked):
// the uid that made it. The local end is src, the remote end dst.
Owner lookup(std::uint16_t srcPort, std::uint32_t dstAddr, std::uint16_t dstPort) {
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return Owner::unknown;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  auto& r = message.request;
  r.sdiag_family = AF_INET;
  r.sdiag_protocol = IPPROTO_TCP;
  r.idiag_states = ~0u;
  r.id.idiag_sport = htons(srcPort);
  r.id.idiag_dport = htons(dstPort);
  r.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
  r.id.idiag_dst[0] = dstAddr;
  r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  Owner owner = Owner::unknown;
  if (sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
             sizeof kernel) == static_cast<ssize_t>(sizeof message)) {
    alignas(nlmsghdr) char buffer[8192];
    timeval tv{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    auto* h = reinterpret_cast<nlmsghdr*>(buffer);
    if (n > 0 && NLMSG_OK(h, static_cast<unsigned>(n)) && h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
        h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (ntohs(m->id.idiag_sport) == srcPort && ntohs(m->id.idiag_dport) == dstPort)
        owner = m->idiag_uid == geteuid() ? Owner::own : Owner::other;
    }
  }
  close(fd);
  return owner;
}

}  // namespace

Owner connectionOwner(std::uint16_t clientPort, std::uint16_t serverPort) {
  return lookup(clientPort, htonl(INADDR_LOOPBACK), serverPort);
}

Owner listenerOwner(std::uint16_t port) {
  return lookup(port, 0, 0);
}

}  // namespace korvalen::shell

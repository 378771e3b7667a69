#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/port_listener.hpp"

namespace korvalen::shell {

// The kernel's own record of the listening socket, asked through sock_diag by address: the
// lookup is the one an arriving connection makes (the established table first, then the
// listeners on 127.0.0.1:port and on 0.0.0.0:port), so the socket found is the one that a window
// would reach. A socket that is only bound is in neither table and is not found.
Owner portListener(std::uint16_t port) {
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
  r.idiag_states = 1u << TCP_LISTEN;
  r.id.idiag_sport = htons(port);
  r.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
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
    // An error reply (nothing found) leaves the owner unknown. The exact lookup ignores the
    // state asked for, so the state is checked here: only a listening socket answers.
    if (n > 0 && NLMSG_OK(h, static_cast<unsigned>(n)) && h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
        h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (m->idiag_state == TCP_LISTEN && ntohs(m->id.idiag_sport) == port)
        owner = m->idiag_uid == geteuid() ? Owner::own : Owner::other;
    }
  }
  close(fd);
  return owner;
}

}  // namespace korvalen::shell

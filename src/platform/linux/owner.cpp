#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/sockets.hpp"

namespace korvalen::shell {
namespace {

struct Reply {
  bool answered = false;                // false: the kernel could not be asked (out of files, say)
  std::optional<inet_diag_msg> socket;  // none: no such socket
};

// The kernel's own record of the one socket with these exact addresses (no table is walked). The
// local end is src, the remote end dst. A query for a connection that is gone may find a
// listener on src instead: the caller checks the reply.
Reply ask(const inet_diag_sockid& id, std::uint32_t states) {
  Reply reply;
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return reply;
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
  r.idiag_states = states;
  r.id = id;
  r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
             sizeof kernel) == static_cast<ssize_t>(sizeof message)) {
    alignas(nlmsghdr) char buffer[8192];
    timeval tv{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    auto* h = reinterpret_cast<nlmsghdr*>(buffer);
    if (n > 0 && NLMSG_OK(h, static_cast<unsigned>(n))) {
      // ENOENT is the kernel's "no such socket"; any other error leaves the question open.
      const bool none = h->nlmsg_type == NLMSG_ERROR &&
                        h->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) &&
                        static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error == -ENOENT;
      reply.answered = h->nlmsg_type == SOCK_DIAG_BY_FAMILY || none;
      if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
          h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        reply.socket.emplace();
        std::memcpy(&*reply.socket, NLMSG_DATA(h), sizeof(inet_diag_msg));
      }
    }
  }
  close(fd);
  return reply;
}

Owner ownerOf(const inet_diag_msg& m) {
  return m.idiag_uid == geteuid() ? Owner::own : Owner::other;
}

}  // namespace

Owner connectionOwner(Endpoint client, Endpoint server) {
  inet_diag_sockid id{};
  id.idiag_src[0] = htonl(client.address);
  id.idiag_sport = htons(client.port);
  id.idiag_dst[0] = htonl(server.address);
  id.idiag_dport = htons(server.port);
  // The kernel's lookup of one exact socket does not filter by state (it may even find a
  // TIME_WAIT entry, whose uid is always 0, or a listener): the reply's state and ends are
  // checked here as well.
  const auto reply = ask(id, 1u << TCP_ESTABLISHED);
  if (!reply.answered) return Owner::unknown;
  const auto& m = reply.socket;
  if (!m) return Owner::other;
  const bool exact = m->id.idiag_src[0] == id.idiag_src[0] && m->id.idiag_sport == id.idiag_sport &&
                     m->id.idiag_dst[0] == id.idiag_dst[0] && m->id.idiag_dport == id.idiag_dport;
  if (!exact || m->idiag_state != TCP_ESTABLISHED) return Owner::other;
  return ownerOf(*m);
}

// The listening socket that an arriving connection would reach: the kernel's lookup by address
// (the established table first, then the listeners on 127.0.0.1:port and on 0.0.0.0:port). A
// socket that is only bound is in neither table, and an error reply leaves the owner unknown.
Owner portListener(std::uint16_t port) {
  inet_diag_sockid id{};
  id.idiag_src[0] = htonl(INADDR_LOOPBACK);
  id.idiag_sport = htons(port);
  // The exact lookup ignores the state asked for, so only a listening socket answers here.
  const auto m = ask(id, 1u << TCP_LISTEN).socket;
  if (!m || m->idiag_state != TCP_LISTEN || ntohs(m->id.idiag_sport) != port) return Owner::unknown;
  return ownerOf(*m);
}

}  // namespace korvalen::shell

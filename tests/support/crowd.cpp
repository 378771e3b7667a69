#include "support/crowd.hpp"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

namespace korvalen::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int connectNonBlocking() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(47822);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// Memory that a forked child writes and this process reads.
void* sharedMemory(std::size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// In a forked child: becomes the given account for good; false when it could not.
bool become(Identity as) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  return setgroups(0, nullptr) == 0 && setgid(as.gid) == 0 && setuid(as.uid) == 0;
}

}  // namespace

Crowd::Crowd(CrowdMix mix, std::optional<Identity> as) : mix_(mix) {
  shared_ = new (sharedMemory(sizeof(Shared))) Shared;
  if (!as) {
    thread_ = std::thread([this] { run(); });
    return;
  }
  child_ = fork();
  if (child_ == 0) {
    if (!become(*as)) _exit(2);
    run();
    _exit(0);
  }
}

Crowd::~Crowd() {
  shared_->stop = true;
  if (thread_.joinable()) thread_.join();
  if (child_ > 0) {
    int status = 0;
    waitpid(child_, &status, 0);
  }
  munmap(shared_, sizeof(Shared));
}

long Crowd::opened() const {
  return shared_->opened;
}

long Crowd::reopened() const {
  return shared_->reopened;
}

void Crowd::run() {
  enum class Kind { idle, oneByte, trickling };
  struct Conn {
    int fd = -1;
    Kind kind = Kind::idle;
    std::size_t sent = 0;
  };
  std::vector<Conn> conns;
  for (auto [kind, n] : {std::pair{Kind::idle, mix_.idle}, std::pair{Kind::oneByte, mix_.oneByte},
                         std::pair{Kind::trickling, mix_.trickling}})
    for (int i = 0; i < n; ++i) conns.push_back({-1, kind, 0});
  const auto open = [this](Conn& c) {
    c.fd = connectNonBlocking();
    c.sent = 0;
    if (c.fd >= 0) ++shared_->opened;
  };
  for (auto& c : conns) open(c);
  static const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:47822\r\nX-Slow: ";
  std::vector<pollfd> fds(conns.size());
  while (!shared_->stop) {
    for (std::size_t i = 0; i < conns.size(); ++i) fds[i] = {conns[i].fd, POLLIN | POLLRDHUP, 0};
    poll(fds.data(), fds.size(), 0);
    for (std::size_t i = 0; i < conns.size(); ++i) {
      auto& c = conns[i];
      bool closed = c.fd < 0 || (fds[i].revents & (POLLIN | POLLRDHUP | POLLERR | POLLHUP));
      const bool sends = c.kind == Kind::trickling || (c.kind == Kind::oneByte && c.sent == 0);
      if (!closed && sends) {
        const char byte = c.sent < head.size() ? head[c.sent] : 'a';
        const ssize_t n = send(c.fd, &byte, 1, MSG_NOSIGNAL);
        if (n == 1) ++c.sent;
        if (n < 0 && errno != EAGAIN && errno != ENOTCONN) closed = true;
      }
      if (closed) {
        if (c.fd >= 0) {
          close(c.fd);
          ++shared_->reopened;
        }
        open(c);
      }
    }
    std::this_thread::sleep_for(200ms);
  }
  for (auto& c : conns)
    if (c.fd >= 0) close(c.fd);
}

std::optional<Clock::duration> timedPage(std::chrono::milliseconds limit) {
  const auto start = Clock::now();
  const int fd = connectNonBlocking();
  if (fd < 0) return std::nullopt;
  const auto left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(start + limit - Clock::now())
            .count());
  };
  const std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1:47822\r\nConnection: close\r\n\r\n";
  std::size_t sent = 0;
  std::string in;
  bool done = false;
  while (!done && left() > 0) {
    pollfd p{fd, static_cast<short>(sent < req.size() ? POLLOUT : POLLIN), 0};
    if (poll(&p, 1, left()) <= 0) break;
    if (sent < req.size()) {
      const ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) break;
      if (n > 0) sent += static_cast<std::size_t>(n);
      continue;
    }
    char buf[65536];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) done = true;  // the whole reply has come: the server closes after it
    if (n > 0) in.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  if (!done || !in.starts_with("HTTP/1.1 200") || in.find("</html>") == std::string::npos)
    return std::nullopt;
  return Clock::now() - start;
}

std::vector<std::optional<Clock::duration>> timedPagesAs(Identity as, int count,
                                                         std::chrono::milliseconds limit) {
  // Each load's time in nanoseconds, -1 for a failed one.
  const std::size_t size = sizeof(long long) * static_cast<std::size_t>(count);
  auto* times = static_cast<long long*>(sharedMemory(size));
  std::vector<std::optional<Clock::duration>> out(static_cast<std::size_t>(count));
  if (!times) return out;
  for (int i = 0; i < count; ++i) times[i] = -1;
  const pid_t child = fork();
  if (child == 0) {
    if (!become(as)) _exit(2);
    for (int i = 0; i < count; ++i)
      if (const auto t = timedPage(limit))
        times[i] = std::chrono::duration_cast<std::chrono::nanoseconds>(*t).count();
    _exit(0);
  }
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  for (int i = 0; i < count; ++i)
    if (times[i] >= 0)
      out[static_cast<std::size_t>(i)] =
          std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(times[i]));
  munmap(times, size);
  return out;
}

void raiseFileLimit(unsigned long n) {
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  if (r.rlim_cur >= n) return;
  r.rlim_cur = n;
  if (r.rlim_max < n) r.rlim_max = n;  // allowed to root; otherwise the soft limit only
  if (setrlimit(RLIMIT_NOFILE, &r) != 0) {
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

}  // namespace korvalen::testing

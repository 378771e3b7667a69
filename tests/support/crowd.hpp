#pragma once
// Crowds of hostile local connections to 127.0.0.1:47822, and page loads timed against them,
// from this process or from a process of another account.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace korvalen::testing {

// A process's user and group; none means the test's own process.
struct Identity {
  uid_t uid = 0;
  gid_t gid = 0;
};

// How many connections of each kind: ones that connect and say nothing, ones that send a single
// byte and then nothing, and ones that send a never-ending head one byte at a time.
struct CrowdMix {
  int idle = 0;
  int oneByte = 0;
  int trickling = 0;
};

// The connections of the mix, each opened again at once when the server closes it. Runs in a
// thread of this process, or in a child process of the given identity.
class Crowd {
 public:
  explicit Crowd(CrowdMix mix, std::optional<Identity> as = std::nullopt);
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  // Connections made so far, the first ones included.
  long opened() const;
  // Connections opened again after the server closed them.
  long reopened() const;

 private:
  struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<long> opened{0};
    std::atomic<long> reopened{0};
  };
  void run();

  CrowdMix mix_;
  Shared* shared_ = nullptr;  // in memory shared with the child process
  pid_t child_ = -1;
  std::thread thread_;
};

// The time GET / takes on a fresh connection, connection included; none when it failed or took
// longer than the limit.
std::optional<std::chrono::steady_clock::duration> timedPage(std::chrono::milliseconds limit);

// count page loads in a row (as timedPage), from a child process of the given identity.
std::vector<std::optional<std::chrono::steady_clock::duration>> timedPagesAs(
    Identity as, int count, std::chrono::milliseconds limit);

// Raises this process's limit on open files to n, or as far as it may.
void raiseFileLimit(unsigned long n);

}  // namespace korvalen::testing

#pragma once
// Starting the real korvalen (or any program) from a test, with its own environment, and a tiny
// HTTP client for talking to it on 127.0.0.1:47822.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::testing {

class Process {
 public:
  // argv[0] is the program's path; env entries replace or add to the test's own environment.
  Process(std::vector<std::string> argv, std::map<std::string, std::string> env);
  ~Process();  // kills the program if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit code when the program ends within the limit (-1 for a signal), else none.
  std::optional<int> wait(std::chrono::milliseconds limit);
  void kill();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> code_;
};

struct HttpReply {
  int status = 0;  // 0: no answer
  std::string body;
};

// One request to 127.0.0.1:47822 with the given Host header and extra headers.
HttpReply http(const std::string& method, const std::string& path, const std::string& body = "",
               std::vector<std::pair<std::string, std::string>> headers = {},
               const std::string& host = "127.0.0.1:47822");

// A field of /proc/PID/status as a number (kB for VmHWM and VmRSS, a count for Threads); -1 when
// missing.
long procStatus(pid_t pid, const std::string& field);

// Sends all the bytes; false when the connection failed first.
bool sendAll(int fd, std::string_view bytes);
// A socket listening on 127.0.0.1:47822 (SO_REUSEADDR, like the program's own), or -1.
int listenOnPort();

// Reads one reply from a connected socket (its body by Content-Length); status 0 when none came.
HttpReply readReply(int fd);
// Sends the bytes as they are, then reads one reply.
HttpReply exchange(int fd, const std::string& raw);

// A connected socket to 127.0.0.1:47822 (10 s receive limit), or -1.
int connectPort();
// True when something accepts connections on 127.0.0.1:47822.
bool portTaken();
// Waits until the port is taken (or free, with taken = false); false when the time ran out.
bool waitForPort(bool taken, std::chrono::milliseconds limit);

}  // namespace korvalen::testing

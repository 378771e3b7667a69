#pragma once
// The real listener on 127.0.0.1:47822: a thin adapter from Boost.Beast to the web layer's own
// request and response. A connection of another account of the computer is refused on every
// path, as soon as its account is known (at accept where the system can tell); the handler's
// checks run on the head alone, before any body byte is read; everything a client can make grow
// is bounded (see ServerLimits).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/platform.hpp"
#include "web/handler.hpp"

namespace korvalen::web {

struct ServerLimits {
  // Open connections, of every account together: a browser opens a handful per page, so this
  // leaves plenty for several windows, and caps the memory and files a crowd can make us hold.
  // Past it one goes for the new one: one that lingers, else another account's, else one whose
  // account is not known yet, else this account's oldest idle one or one still sending its head.
  std::size_t maxConnections = 128;
  // Connections the system holds until they are taken (clamped by the system's own limit):
  // a short queue makes a burst of connections drop the browser's with them.
  int backlog = 4096;
  std::size_t headerBytes = 16 * 1024;  // request line and headers; more gets 431
  // The whole head within this time from its first byte (not per read).
  std::chrono::milliseconds headerDeadline{5000};
  // A connection that sends nothing (new, or kept alive after a reply) is closed after this.
  std::chrono::milliseconds idle{5000};
  std::chrono::milliseconds bodyDeadline{10000};
  std::chrono::milliseconds writeDeadline{10000};
  // Body bytes beyond the route's limit that are read and dropped to keep the connection.
  std::size_t drainBytes = 64 * 1024;
  // Threads that run the handler; pages made at start are answered on the network thread.
  int workers = 4;
};

class Server {
 public:
  ~Server();
  // Takes the port on 127.0.0.1; none when it is held (any failure to listen counts as held).
  // Each connection's account is asked of the platform (which outlives the server), at accept
  // and, if it could not tell yet, once the head has come.
  static std::unique_ptr<Server> bind(const shell::Platform& platform, int port = listenPort,
                                      ServerLimits limits = {});
  int port() const;
  // Serves handler until the process ends or stop is called; returns when serving ends.
  void serve(const Handler& handler);
  // May be called from any thread, before or during serve.
  void stop();

 private:
  friend class Connection;
  Server();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvalen::web

#pragma once
// The real listener on 127.0.0.1:47822: a thin adapter from Boost.Beast to the web layer's own
// request and response. A connection of another account of the computer is refused on every
// path; the handler's checks run on the head alone, before any body byte is read; everything a
// client can make grow is bounded (see ServerLimits).
#include <chrono>
#include <cstddef>
#include <memory>

#include "web/handler.hpp"

namespace korvalen::web {

struct ServerLimits {
  // Open connections; past it the oldest idle one, else the oldest still sending its head, goes.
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
  static std::unique_ptr<Server> bind(int port = listenPort, ServerLimits limits = {});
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

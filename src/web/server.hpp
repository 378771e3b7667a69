#pragma once
// The real listener on 127.0.0.1:47822: a thin adapter from cpp-httplib to the web layer's own
// request and response.
#include <memory>

#include "web/handler.hpp"

namespace korvalen::web {

class Server {
 public:
  ~Server();
  // Takes the port; none when it is held (any failure to listen counts as held).
  static std::unique_ptr<Server> bind();
  // Serves handler until the process ends or stop is called; returns when serving ends.
  void serve(const Handler& handler);
  void stop();

 private:
  Server();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvalen::web

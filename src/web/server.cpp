#include "web/server.hpp"

#include <httplib.h>

#include <thread>

#include "shell/listener.hpp"

namespace korvalen::web {
namespace {

// Every connection gets a thread of its own, so idle keep-alive connections of the browser or a
// client that trickles its headers can never hold up new requests (a fixed pool would be used up).
class ThreadPerConnection final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    try {
      std::thread([fn = std::move(fn)] {
        try {
          fn();
        } catch (...) {
        }
      }).detach();
    } catch (...) {
      fn();  // no thread to be had: serve on the accepting thread rather than drop the socket
    }
  }
  void shutdown() override {}
};

Request toRequest(const httplib::Request& r) {
  Request req;
  req.method = r.method;
  req.path = r.path;
  for (const auto& [k, v] : r.headers) req.headers.emplace_back(k, v);
  for (const auto& [k, v] : r.params) req.query.emplace_back(k, v);
  req.body = r.body;
  return req;
}

}  // namespace

struct Server::Impl {
  httplib::Server http;
};

Server::Server() : impl_(std::make_unique<Impl>()) {}
Server::~Server() = default;

std::unique_ptr<Server> Server::bind() {
  try {
    std::unique_ptr<Server> s(new Server());
    auto& http = s->impl_->http;
    http.set_socket_options(
        [](socket_t sock) { shell::configureListener(static_cast<std::intptr_t>(sock)); });
    if (!http.bind_to_port(std::string(listenHost), listenPort)) return nullptr;
    return s;
  } catch (...) {
    return nullptr;
  }
}

void Server::serve(const Handler& handler) {
  auto& http = impl_->http;
  http.new_task_queue = [] { return new ThreadPerConnection(); };
  http.set_read_timeout(5, 0);
  http.set_keep_alive_timeout(5);
  http.set_payload_max_length(8 * 1024 * 1024);
  const auto adapt = [&handler](const httplib::Request& r, httplib::Response& out) {
    Response res;
    handler.serve(toRequest(r), res);
    out.status = res.status;
    std::string type;
    for (const auto& [k, v] : res.headers) {
      if (k == "Content-Type") {
        type = v;
      } else {
        out.set_header(k, v);
      }
    }
    out.set_content(res.body, type.empty() ? "text/plain; charset=utf-8" : type);
  };
  const std::string any = ".*";
  http.Get(any, adapt);
  http.Post(any, adapt);
  http.Put(any, adapt);
  http.Patch(any, adapt);
  http.Delete(any, adapt);
  http.Options(any, adapt);
  try {
    http.listen_after_bind();
  } catch (...) {
  }
}

void Server::stop() {
  impl_->http.stop();
}

}  // namespace korvalen::web

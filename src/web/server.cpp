#include "web/server.hpp"

#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <list>
#include <optional>
#include <thread>
#include <vector>

#include "platform/platform.hpp"

namespace korvalen::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

class Connection;

struct Server::Impl {
  ServerLimits limits;
  const shell::Platform* platform = nullptr;
  // Open connections in accept order; touched on the network thread only. Declared before the
  // contexts so that connections still queued in them can take themselves off it at the end.
  std::list<Connection*> open;
  asio::io_context ioc{1};
  tcp::acceptor acceptor{ioc};
  asio::steady_timer retry{ioc};
  asio::io_context work{1};
  std::vector<std::thread> workers;
  const Handler* handler = nullptr;
  std::atomic<bool> stopped{false};
  int port = 0;

  ~Impl();
  void accept();
  void take(tcp::socket socket);
  Connection* victim() const;
  shell::Owner lookUp(shell::Endpoint client, shell::Endpoint server) const;
  void startWorkers();
  void stopWorkers();
  template <class F>
  void runHandler(F job);
};

namespace {

Request head(const http::request_parser<http::buffer_body>& parser) {
  const auto& msg = parser.get();
  Request req;
  req.method = std::string(msg.method_string());
  splitTarget(std::string_view(msg.target().data(), msg.target().size()), req);
  for (const auto& field : msg)
    req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  return req;
}

bool isParseError(const beast::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_method).category();
}

}  // namespace

// One client connection: waits for a request, reads its head under one deadline, asks the
// handler's admission before any body byte, reads at most the route's body, answers, repeats.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  enum class Phase { idle, head, body, busy, closing };

  Connection(Server::Impl& srv, tcp::socket socket, shell::Endpoint client, shell::Endpoint server,
             shell::Owner owner)
      : srv_(srv), stream_(std::move(socket)), client_(client), server_(server), owner_(owner) {}
  ~Connection() { unlist(); }

  void listAt(std::list<Connection*>::iterator slot) {
    slot_ = slot;
    listed_ = true;
  }
  Phase phase() const { return phase_; }
  shell::Owner owner() const { return owner_; }

  // Another account's connection is answered at once; nothing it sends is looked at.
  void start() {
    if (owner_ == shell::Owner::other) return refuse(403, "forbidden");
    waitForRequest();
  }

  // Ends the connection at once; its pending operation completes with an error and lets go.
  void close() {
    unlist();
    phase_ = Phase::closing;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

 private:
  void unlist() {
    if (listed_) srv_.open.erase(slot_);
    listed_ = false;
  }

  void waitForRequest() {
    phase_ = Phase::idle;
    request_ = Request{};
    dropped_ = 0;
    parser_.emplace();
    // The parser's own limit is not exact at the edge; the size is checked again once read.
    parser_->header_limit(static_cast<std::uint32_t>(srv_.limits.headerBytes + 512));
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // bounded while reading
    if (buffer_.size() > 0) return readHead();  // the next request is already here
    stream_.expires_after(srv_.limits.idle);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return;  // idle too long, or the peer went away
                              self->buffer_.commit(n);
                              self->readHead();
                            });
  }

  void readHead() {
    phase_ = Phase::head;
    stream_.expires_after(srv_.limits.headerDeadline);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->onHead(ec, n); });
  }

  void onHead(beast::error_code ec, std::size_t headBytes) {
    if (ec == http::error::header_limit || (!ec && headBytes > srv_.limits.headerBytes))
      return refuse(431, "request header fields too large");
    if (ec && isParseError(ec)) return refuse(400, "bad request");
    if (ec) return;  // time is up, or the peer went away
    // Another account of this computer (or one that cannot be told) reaches nothing here. Not
    // known at accept, it is asked once more now that the client has sent its head (Wine, for
    // one, names a socket's process only after that process has used it).
    if (owner_ == shell::Owner::unknown) owner_ = srv_.lookUp(client_, server_);
    if (owner_ != shell::Owner::own) {
      owner_ = shell::Owner::other;
      return refuse(403, "forbidden");
    }
    request_ = head(*parser_);
    Admission a;
    try {
      a = srv_.handler->admit(request_);
    } catch (...) {
      return refuse(400, "bad request");
    }
    if (a.refusal) return answer(std::move(*a.refusal), true);
    limit_ = a.bodyLimit;
    quick_ = a.quick;
    if (parser_->is_done()) return dispatch();
    const auto expect = parser_->get()[http::field::expect];
    if (beast::iequals(expect, "100-continue")) {
      static constexpr std::string_view goOn = "HTTP/1.1 100 Continue\r\n\r\n";
      stream_.expires_after(srv_.limits.writeDeadline);
      return asio::async_write(stream_, asio::buffer(goOn.data(), goOn.size()),
                               [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (!ec) self->readBody();
                               });
    }
    readBody();
  }

  void readBody() {
    phase_ = Phase::body;
    stream_.expires_after(srv_.limits.bodyDeadline);
    auto& body = parser_->get().body();
    body.data = chunk_.data();
    body.size = chunk_.size();
    body.more = true;
    http::async_read_some(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
  }

  void onBody(beast::error_code ec) {
    if (ec == http::error::need_buffer) ec = {};
    if (ec && isParseError(ec)) return refuse(400, "bad request");
    if (ec) return;
    const std::size_t got = chunk_.size() - parser_->get().body().size;
    const std::size_t keep = std::min(got, limit_ - request_.body.size());
    request_.body.append(chunk_.data(), keep);
    dropped_ += got - keep;
    // Past the route's limit the rest is not read; the connection ends after the answer.
    if (dropped_ > srv_.limits.drainBytes) return dispatch(true);
    if (parser_->is_done()) return dispatch();
    readBody();
  }

  void dispatch(bool unread = false) {
    phase_ = Phase::busy;
    const bool close = unread || !parser_->keep_alive() || srv_.stopped;
    if (quick_) {
      Response res;
      srv_.handler->serve(request_, res);
      return answer(std::move(res), close);
    }
    srv_.runHandler([self = shared_from_this(), close]() mutable {
      Response res;
      self->srv_.handler->serve(self->request_, res);
      auto& ioc = self->srv_.ioc;
      // The connection goes back to the network thread; this thread keeps no hold on it.
      asio::post(ioc, [self = std::move(self), res = std::move(res), close]() mutable {
        self->answer(std::move(res), close);
      });
    });
  }

  void refuse(int status, std::string_view message) {
    Response res;
    textError(res, status, message);
    answer(std::move(res), true);
  }

  void answer(Response res, bool close) {
    phase_ = Phase::busy;
    if (res.shared) {
      // Bytes made once (a page, a cached state) go out as they are; the write holds them.
      auto bytes = std::move(res.shared);
      const http::span_body<const char>::value_type view{bytes->data(), bytes->size()};
      return send<http::span_body<const char>>(res, view, std::move(bytes), close);
    }
    auto body = std::move(res.body);
    send<http::string_body>(res, std::move(body), nullptr, close);
  }

  template <class Body>
  void send(const Response& res, typename Body::value_type body,
            std::shared_ptr<const std::string> hold, bool close) {
    auto out = std::make_shared<http::response<Body>>();
    out->version(11);
    out->result(static_cast<unsigned>(res.status));
    for (const auto& [name, value] : res.headers) out->set(name, value);
    if (!out->count(http::field::content_type))
      out->set(http::field::content_type, "text/plain; charset=utf-8");
    out->keep_alive(!close);
    if (request_.method == "HEAD") {
      out->content_length(Body::size(body));  // the length of what GET would give, and no body
    } else {
      out->body() = std::move(body);
      out->prepare_payload();
    }
    write(std::move(out), std::move(hold), close);
  }

  template <class Message>
  void write(std::shared_ptr<Message> out, std::shared_ptr<const std::string> hold, bool close) {
    stream_.expires_after(srv_.limits.writeDeadline);
    auto& message = *out;
    http::async_write(stream_, message,
                      [self = shared_from_this(), out = std::move(out), hold = std::move(hold),
                       close](beast::error_code ec, std::size_t) {
                        if (ec) return;
                        if (close) return self->linger();
                        self->waitForRequest();
                      });
  }

  // Closing with unread bytes would reset the connection and could destroy the answer before
  // the client reads it: stop sending, then drop what still comes, for a bounded time and size.
  void linger() {
    phase_ = Phase::closing;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(2s);
    drain();
  }

  void drain() {
    stream_.async_read_some(asio::buffer(chunk_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->dropped_ += n;
                              if (ec || self->dropped_ > 4 * 1024 * 1024) return;
                              self->drain();
                            });
  }

  Server::Impl& srv_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{64 * 1024};
  std::optional<http::request_parser<http::buffer_body>> parser_;
  Request request_;
  std::size_t limit_ = 0;
  std::size_t dropped_ = 0;
  bool quick_ = false;
  const shell::Endpoint client_, server_;
  shell::Owner owner_;
  Phase phase_ = Phase::idle;
  std::array<char, 16 * 1024> chunk_{};
  std::list<Connection*>::iterator slot_;
  bool listed_ = false;
};

Server::Impl::~Impl() {
  stopWorkers();
}

void Server::Impl::accept() {
  acceptor.async_accept(ioc, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
      // Out of files or memory: make room, and try again a moment later instead of spinning.
      if (Connection* c = victim()) c->close();
      retry.expires_after(100ms);
      return retry.async_wait([this](beast::error_code e) {
        if (!e) accept();
      });
    }
    take(std::move(socket));
    accept();
  });
}

// The connection to give up for a new one, the oldest of the first group that has one: those
// that linger after their answer; another account's; those whose account is not known yet (no
// whole head has come); then this account's, idle before still sending a head. A crowd of
// another account thus never pushes out one of this account's; one of this account's with a
// request in hand is never chosen.
Connection* Server::Impl::victim() const {
  using enum Connection::Phase;
  using shell::Owner;
  const auto first = [this](auto pick) -> Connection* {
    for (Connection* c : open)
      if (pick(*c)) return c;
    return nullptr;
  };
  if (auto* c = first([](const Connection& c) { return c.phase() == closing; })) return c;
  if (auto* c = first([](const Connection& c) { return c.owner() == Owner::other; })) return c;
  if (auto* c = first([](const Connection& c) {
        return c.owner() == Owner::unknown && (c.phase() == idle || c.phase() == head);
      }))
    return c;
  for (auto phase : {idle, head})
    if (auto* c = first([phase](const Connection& c) { return c.phase() == phase; })) return c;
  return nullptr;
}

shell::Owner Server::Impl::lookUp(shell::Endpoint client, shell::Endpoint server) const {
  try {
    return platform->connectionOwner(client, server);
  } catch (...) {
    return shell::Owner::unknown;
  }
}

void Server::Impl::take(tcp::socket socket) {
  beast::error_code ec;
  if (stopped) return (void)socket.close(ec);
  // The account is asked at once: the connection is established by now, so the system can name
  // the client's account (under Wine not yet: then once its head has come).
  beast::error_code peerError, localError;
  const auto peer = socket.remote_endpoint(peerError);
  const auto local = socket.local_endpoint(localError);
  if (peerError || localError || !peer.address().is_v4() || !local.address().is_v4())
    return (void)socket.close(ec);
  const shell::Endpoint client{peer.address().to_v4().to_uint(), peer.port()};
  const shell::Endpoint server{local.address().to_v4().to_uint(), local.port()};
  const shell::Owner whose = lookUp(client, server);
  if (open.size() >= limits.maxConnections) {
    Connection* c = victim();
    // Another account's connection, to be refused anyway, takes only the place of one that
    // lingers or of another account's; else, like any when nothing at all can go, it is dropped.
    if (!c || (whose == shell::Owner::other && c->phase() != Connection::Phase::closing &&
               c->owner() != shell::Owner::other))
      return (void)socket.close(ec);
    c->close();
  }
  socket.set_option(tcp::no_delay(true), ec);
  try {
    auto c = std::make_shared<Connection>(*this, std::move(socket), client, server, whose);
    c->listAt(open.insert(open.end(), c.get()));
    c->start();
  } catch (...) {
    // Out of memory for this one connection: it alone fails.
  }
}

void Server::Impl::startWorkers() {
  work.restart();
  for (int i = 0; i < limits.workers; ++i) {
    try {
      workers.emplace_back([this] {
        auto guard = asio::make_work_guard(work);
        for (;;) {
          try {
            work.run();
            return;
          } catch (...) {
          }
        }
      });
    } catch (...) {
      break;  // no more threads to be had: serve with those there are
    }
  }
}

void Server::Impl::stopWorkers() {
  work.stop();
  for (auto& t : workers) t.join();
  workers.clear();
}

template <class F>
void Server::Impl::runHandler(F job) {
  // Without a single worker the network thread does the work itself.
  if (workers.empty()) return asio::post(ioc, std::move(job));
  asio::post(work, std::move(job));
}

Server::Server() : impl_(std::make_unique<Impl>()) {}
Server::~Server() = default;

std::unique_ptr<Server> Server::bind(const shell::Platform& platform, int port,
                                     ServerLimits limits) {
  try {
    std::unique_ptr<Server> s(new Server());
    auto& impl = *s->impl_;
    impl.limits = limits;
    impl.platform = &platform;
    impl.port = port;
    auto& acceptor = impl.acceptor;
    const tcp::endpoint at(asio::ip::make_address(std::string(listenHost)),
                           static_cast<unsigned short>(port));
    acceptor.open(at.protocol());
    platform.configureListener(static_cast<std::intptr_t>(acceptor.native_handle()));
    acceptor.bind(at);
    acceptor.listen(limits.backlog);
    // Wine names a listener's owner only once its process has used the socket; the next copy's
    // owner check depends on it.
    platform.claimListener(static_cast<std::intptr_t>(acceptor.native_handle()));
    // The port really bound (the one asked for, or the system's choice for 0).
    impl.port = acceptor.local_endpoint().port();
    return s;
  } catch (...) {
    return nullptr;
  }
}

void Server::serve(const Handler& handler) {
  auto& impl = *impl_;
  impl.handler = &handler;
  if (!impl.stopped) {
    impl.startWorkers();
    impl.accept();
    for (;;) {
      try {
        impl.ioc.run();
        break;
      } catch (...) {
        // A fault in one connection's step; the others go on.
      }
    }
  }
  beast::error_code ec;
  impl.acceptor.close(ec);
  while (!impl.open.empty()) impl.open.front()->close();
  impl.stopWorkers();
}

int Server::port() const {
  return impl_->port;
}

void Server::stop() {
  impl_->stopped = true;
  impl_->ioc.stop();
}

}  // namespace korvalen::web

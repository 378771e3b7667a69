#include "web/single_instance.hpp"

#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>

#include "web/handler.hpp"

namespace korvalen::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f');
}

// Digits from pos on; the position after them, or none when there is not at least one.
std::optional<std::size_t> digits(std::string_view s, std::size_t pos) {
  std::size_t end = pos;
  while (end < s.size() && isDigit(s[end])) ++end;
  if (end == pos) return std::nullopt;
  return end;
}

struct Answer {
  int status = 0;
  std::string body;
};

// One request to the peer: connection, request, head and body all within one deadline. None
// when no answer's head came in time; a body cut short by the deadline or an error is kept as
// read, and nothing beyond readLimit bytes is read.
class Fetch : public std::enable_shared_from_this<Fetch> {
 public:
  Fetch(asio::io_context& ioc, const Peer& peer, http::request<http::string_body> req)
      : peer_(peer), stream_(ioc), req_(std::move(req)) {}

  void start() {
    stream_.expires_after(peer_.timeout);
    const tcp::endpoint at(asio::ip::make_address(peer_.host),
                           static_cast<unsigned short>(peer_.port));
    stream_.async_connect(at, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      http::async_write(self->stream_, self->req_, [self](beast::error_code ec, std::size_t) {
        if (!ec) self->readHead();
      });
    });
  }

  std::optional<Answer> result() const { return answer_; }

 private:
  void readHead() {
    parser_.body_limit(std::numeric_limits<std::uint64_t>::max());  // bounded while reading
    http::async_read_header(stream_, buffer_, parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return;
                              self->answer_.emplace();
                              self->answer_->status = self->parser_.get().result_int();
                              self->readBody();
                            });
  }

  void readBody() {
    if (parser_.is_done() || answer_->body.size() >= peer_.readLimit) return;
    auto& body = parser_.get().body();
    body.data = chunk_.data();
    body.size = chunk_.size();
    http::async_read_some(
        stream_, buffer_, parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
          auto& out = self->answer_->body;
          const std::size_t got = self->chunk_.size() - self->parser_.get().body().size;
          out.append(self->chunk_.data(), std::min(got, self->peer_.readLimit - out.size()));
          if (ec && ec != http::error::need_buffer) return;
          self->readBody();
        });
  }

  const Peer& peer_;
  beast::tcp_stream stream_;
  http::request<http::string_body> req_;
  beast::flat_buffer buffer_;
  http::response_parser<http::buffer_body> parser_;
  std::array<char, 16 * 1024> chunk_{};
  std::optional<Answer> answer_;
};

std::optional<Answer> fetch(const Peer& peer, http::request<http::string_body> req) {
  req.version(11);
  req.set(http::field::host, peer.host + ":" + std::to_string(peer.port));
  req.keep_alive(false);
  req.prepare_payload();
  asio::io_context ioc{1};
  auto f = std::make_shared<Fetch>(ioc, peer, std::move(req));
  f->start();
  ioc.run_for(peer.timeout + std::chrono::milliseconds(100));  // the stream's deadline ends it
  return f->result();
}

}  // namespace

// Hand-written rather than std::regex: the page may be megabytes long, and the matching must not
// depend on the regex engine's recursion.
std::optional<std::string> findVersion(std::string_view page) {
  constexpr std::string_view word = "גרסה ";
  for (std::size_t at = page.find(word); at != std::string_view::npos;
       at = page.find(word, at + 1)) {
    const std::size_t start = at + word.size();
    auto a = digits(page, start);
    if (!a || *a >= page.size() || page[*a] != '.') continue;
    auto b = digits(page, *a + 1);
    if (!b || *b >= page.size() || page[*b] != '.') continue;
    auto c = digits(page, *b + 1);
    if (!c) continue;
    return std::string(page.substr(start, *c - start));
  }
  return std::nullopt;
}

std::optional<std::string> findToken(std::string_view page) {
  constexpr std::string_view prefix = "var TOKEN = \"";
  for (std::size_t at = page.find(prefix); at != std::string_view::npos;
       at = page.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    std::size_t end = start;
    while (end < page.size() && isHex(page[end])) ++end;
    if (end > start && end < page.size() && page[end] == '"')
      return std::string(page.substr(start, end - start));
  }
  return std::nullopt;
}

bool replaceRunning(const Peer& peer) {
  try {
    http::request<http::string_body> get{http::verb::get, "/", 11};
    const auto page = fetch(peer, std::move(get));
    if (!page) return false;  // nothing listens, no answer in time, a connection error

    if (auto v = findVersion(page->body); v && *v == peer.ownVersion) return false;
    const auto token = findToken(page->body);
    if (!token) return false;  // not a copy of this program that can be asked to quit

    http::request<http::string_body> quit{http::verb::post, "/api/quit", 11};
    quit.set("X-Token", *token);
    quit.set(http::field::content_type, "application/json");
    quit.body() = "{}";
    const auto answer = fetch(peer, std::move(quit));
    return answer && answer->status == 200;
  } catch (...) {
    return false;
  }
}

std::optional<int> systemAssignedPort() {
  try {
    asio::io_context ioc{1};
    tcp::acceptor probe(ioc);
    const tcp::endpoint any(asio::ip::make_address(std::string(listenHost)), 0);
    probe.open(any.protocol());
    probe.bind(any);
    const int port = probe.local_endpoint().port();
    if (port <= 0) return std::nullopt;
    return port;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace korvalen::web

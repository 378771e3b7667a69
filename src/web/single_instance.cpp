#include "web/single_instance.hpp"

#include <httplib.h>

#include <future>

namespace korvalen::web {
namespace {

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

// Runs one request of the client on a task of its own and stops the client when the time is up,
// so that connection, headers and body together never take longer than the limit.
template <class F>
auto withDeadline(httplib::Client& client, std::chrono::milliseconds limit, F request) {
  auto result = std::async(std::launch::async, request);
  if (result.wait_for(limit) == std::future_status::timeout) client.stop();
  return result.get();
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
    httplib::Client client(peer.host, peer.port);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(peer.timeout).count();
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(peer.timeout).count() % 1000000;
    client.set_connection_timeout(seconds, micros);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);
    client.set_keep_alive(false);

    std::string page;
    bool answered = false;
    withDeadline(client, peer.timeout, [&] {
      auto res = client.Get(
          "/",
          [&](const httplib::Response&) {
            answered = true;
            return true;
          },
          [&](const char* data, std::size_t length) {
            const std::size_t room = peer.readLimit - page.size();
            page.append(data, std::min(room, length));
            return page.size() < peer.readLimit;  // nothing beyond the limit is read
          });
      return res.error();
    });
    if (!answered) return false;  // nothing listens, no answer in time, a connection error

    if (auto v = findVersion(page); v && *v == peer.ownVersion) return false;
    const auto token = findToken(page);
    if (!token) return false;  // not a copy of this program that can be asked to quit

    httplib::Client quit(peer.host, peer.port);
    quit.set_connection_timeout(seconds, micros);
    quit.set_read_timeout(seconds, micros);
    quit.set_write_timeout(seconds, micros);
    const int status = withDeadline(quit, peer.timeout, [&] {
      auto res =
          quit.Post("/api/quit", httplib::Headers{{"X-Token", *token}}, "{}", "application/json");
      return res ? res->status : 0;
    });
    return status == 200;
  } catch (...) {
    return false;
  }
}

}  // namespace korvalen::web

#pragma once
// The HTTP handler of the local service: the host check before everything, exact-path routes,
// the guard of every /api/ call (token, then method, then body), and the reply writers.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/address.hpp"
#include "core/compare.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "platform/platform.hpp"
#include "web/http.hpp"
#include "web/version.hpp"

namespace korvalen::web {

using korvalen::expectedHost;
using korvalen::lastPort;
using korvalen::listenHost;
using korvalen::listenPort;

// The Host that requests must name on a port: "127.0.0.1:PORT".
std::string hostFor(int port);
inline constexpr std::string_view title = "Korvalen";

// An endpoint body: writes its reply and gives none, or gives an error and writes nothing.
using Body = std::function<Status(Response&, const Request&)>;
using Route = std::function<void(Response&, const Request&)>;

// What a request's head alone decides, before a single body byte is read: a refusal (host,
// token, method), or how many body bytes its route reads and whether it may be answered at once.
struct Admission {
  std::optional<Response> refusal;
  std::size_t bodyLimit = 0;
  bool quick = false;  // a page made at start: no lock, no file, no child process
};

class Handler {
 public:
  explicit Handler(std::string token, std::string host = std::string(expectedHost))
      : token_(std::move(token)), host_(std::move(host)) {}

  // Serves one request: host check, then the route of the exact path ("/" takes the rest).
  void serve(const Request& req, Response& res) const;
  // The checks of serve that need no body, for a server that has read only the head.
  Admission admit(const Request& head) const;

  // A route that answers any method (pages); quick when it answers from memory alone.
  void route(std::string path, Route r, bool quick = true);
  // A route of the programming interface, behind the guard; bodyLimit is the most it reads.
  void api(std::string path, Body body, std::size_t bodyLimit = 0);

  const std::string& token() const { return token_; }
  const std::string& host() const { return host_; }

 private:
  struct Entry {
    Route run;
    bool api = false;
    bool quick = false;
    std::size_t bodyLimit = 0;
  };
  const Entry* find(std::string_view path) const;

  std::string token_;
  std::string host_;
  std::map<std::string, Entry, std::less<>> routes_;
};

// Every reply is sent with Cache-Control "no-store": the window profile keeps no page, error
// page or data of this program.
// Plain-text error answer: the message and one line feed.
void textError(Response& res, int status, std::string_view message);
// A page with its caching and framing headers.
void replyPage(Response& res, std::string_view text, bool framable);
void replyPage(Response& res, std::shared_ptr<const std::string> text, bool framable);
// A value as compact JSON with a trailing line feed.
void reply(Response& res, const Json& value);
// JSON already written in that form.
void replyJson(Response& res, std::string_view json);
// The same for bytes made once and shared: they are sent as they are, without a copy.
void replyJson(Response& res, std::shared_ptr<const std::string> json);
// Reads the first JSON value of the body within limit bytes and gives it to read; every failure
// (empty, malformed, wrong types, unfinished within the limit) is the invalid-data error.
Status decode(const Request& req, std::int64_t limit,
              const std::function<Status(const Json&)>& read);

using korvalen::constantTimeEqual;

// Hex text of random bytes: the access token (24 bytes) and record identifiers (8 bytes).
Result<std::string> newToken(const shell::Platform& p);
Result<std::string> newID(const shell::Platform& p);

std::string base64(std::string_view bytes);
// Fills a page template's fixed placeholders for this run.
std::string fillPageTemplate(std::string_view page, std::string_view token);

}  // namespace korvalen::web

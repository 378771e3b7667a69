#include "web/handler.hpp"

#include "core/assets.hpp"
#include "print/credit.hpp"
#include "platform/platform_name.hpp"

namespace korvalen::web {
namespace {

std::string hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

Result<std::string> randomHex(const shell::Platform& p, std::size_t n) {
  std::vector<unsigned char> bytes(n);
  if (auto st = p.randomBytes(bytes); !st) return std::unexpected(invalidData());
  return hex(bytes);
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

}  // namespace

const Handler::Entry* Handler::find(std::string_view path) const {
  auto it = routes_.find(path);
  if (it == routes_.end()) it = routes_.find("/");
  return it == routes_.end() ? nullptr : &it->second;
}

void Handler::serve(const Request& req, Response& res) const {
  try {
    if (req.header("Host") != host_) return textError(res, 403, "forbidden");
    const Entry* e = find(req.path);
    if (!e) return textError(res, 404, "404 page not found");
    e->run(res, req);
  } catch (...) {
    // Nothing may escape a request; the change it made, if any, was already whole.
    res = Response{};
    textError(res, 400, invalidData().text);
  }
}

std::string hostFor(int port) {
  return std::string(listenHost) + ":" + std::to_string(port);
}

Admission Handler::admit(const Request& head) const {
  Admission a;
  const auto refuse = [&](int status, std::string_view message) {
    a.refusal.emplace();
    textError(*a.refusal, status, message);
    return a;
  };
  if (head.header("Host") != host_) return refuse(403, "forbidden");
  const Entry* e = find(head.path);
  if (!e) return refuse(404, "404 page not found");
  if (e->api) {
    if (!constantTimeEqual(head.header("X-Token"), token_)) return refuse(403, "forbidden");
    if (head.method != "POST") return refuse(405, "method");
  }
  a.bodyLimit = e->bodyLimit;
  a.quick = e->quick;
  return a;
}

void Handler::route(std::string path, Route r, bool quick) {
  routes_[std::move(path)] = Entry{.run = std::move(r), .quick = quick};
}

void Handler::api(std::string path, Body body, std::size_t bodyLimit) {
  Route run = [this, body = std::move(body)](Response& res, const Request& req) {
    if (!constantTimeEqual(req.header("X-Token"), token_)) return textError(res, 403, "forbidden");
    if (req.method != "POST") return textError(res, 405, "method");
    Response out;
    if (auto st = body(out, req); !st) return textError(res, 400, st.error().text);
    res = std::move(out);
  };
  routes_[std::move(path)] = Entry{.run = std::move(run), .api = true, .bodyLimit = bodyLimit};
}

void textError(Response& res, int status, std::string_view message) {
  res.status = status;
  res.headers.clear();
  res.setHeader("Content-Type", "text/plain; charset=utf-8");
  res.setHeader("X-Content-Type-Options", "nosniff");
  res.setHeader("Cache-Control", "no-store");
  res.body = std::string(message) + "\n";
  res.shared.reset();
}

void replyPage(Response& res, std::string_view text, bool framable) {
  res.status = 200;
  res.setHeader("Content-Type", "text/html; charset=utf-8");
  res.setHeader("Cache-Control", "no-store");
  res.setHeader("X-Frame-Options", framable ? "SAMEORIGIN" : "DENY");
  res.body = std::string(text);
  res.shared.reset();
}

void replyPage(Response& res, std::shared_ptr<const std::string> text, bool framable) {
  replyPage(res, std::string_view(), framable);
  res.shared = std::move(text);
}

void reply(Response& res, const Json& value) {
  res.status = 200;
  res.setHeader("Content-Type", "application/json");
  res.setHeader("Cache-Control", "no-store");
  res.body = dumpCompact(value);
  res.shared.reset();
}

void replyJson(Response& res, std::string_view json) {
  res.status = 200;
  res.setHeader("Content-Type", "application/json");
  res.setHeader("Cache-Control", "no-store");
  res.body.assign(json);
  res.shared.reset();
}

void replyJson(Response& res, std::shared_ptr<const std::string> json) {
  replyJson(res, std::string_view());
  res.shared = std::move(json);
}

Status decode(const Request& req, std::int64_t limit,
              const std::function<Status(const Json&)>& read) {
  auto j = parseFirst(req.body, limit);
  if (!j) return std::unexpected(j.error());
  if (!read(*j)) return std::unexpected(invalidData());
  return {};
}

Result<std::string> newToken(const shell::Platform& p) {
  return randomHex(p, 24);
}
Result<std::string> newID(const shell::Platform& p) {
  return randomHex(p, 8);
}

std::string base64(std::string_view bytes) {
  static constexpr char table[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += table[(n >> 6) & 63];
    out += table[n & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += table[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string fillPageTemplate(std::string_view templ, std::string_view token) {
  std::string s(templ);
  // The credit line as a JSON string literal: quotes around it, its inner quotes escaped.
  std::string credit = "\"";
  for (char c : creditText()) {
    if (c == '"' || c == '\\') credit += '\\';
    credit += c;
  }
  credit += '"';
  replaceAll(s, "__TOKEN__", token);
  replaceAll(s, "__EMBLEM__", "data:image/png;base64," + base64(assets::get("emblem.png")));
  replaceAll(s, "__LOGO__", "data:image/webp;base64," + base64(assets::get("logo.webp")));
  replaceAll(s, "__CREDITJSON__", credit);
  replaceAll(s, "__TITLE__", title);
  replaceAll(s, "__VERSION__", version);
  replaceAll(s, "__PLATFORM__", shell::platformName);
  return s;
}

}  // namespace korvalen::web

#include "web/http.hpp"

#include <algorithm>
#include <cctype>

#include "core/compare.hpp"

namespace korvalen::web {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (plusIsSpace && s[i] == '+') ? ' ' : s[i];
  }
  return out;
}

}  // namespace

void splitTarget(std::string_view target, Request& req) {
  const auto q = target.find('?');
  req.path = unescape(target.substr(0, q), false);
  req.query.clear();
  if (q == std::string_view::npos) return;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    req.query.emplace_back(
        unescape(pair.substr(0, eq), true),
        eq == std::string_view::npos ? std::string() : unescape(pair.substr(eq + 1), true));
  }
}

std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (equalIgnoringAsciiCase(k, name)) return v;
  return {};
}

bool Request::hasQuery(std::string_view name) const {
  return std::ranges::any_of(query, [&](const auto& kv) { return kv.first == name; });
}

std::string Request::queryValue(std::string_view name) const {
  for (const auto& [k, v] : query)
    if (k == name) return v;
  return {};
}

void Response::setHeader(std::string name, std::string value) {
  for (auto& [k, v] : headers) {
    if (equalIgnoringAsciiCase(k, name)) {
      v = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

std::string Response::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (equalIgnoringAsciiCase(k, name)) return v;
  return {};
}

}  // namespace korvalen::web

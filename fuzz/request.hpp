#pragma once
// A request from fuzz bytes, in a form that seeds can be written in by hand:
//
//   METHOD PATH[?QUERY]\n
//   Name: value\n          (any number of headers)
//   \n
//   body                   (the rest)
//
// Every "@TOKEN@" in the path, header values and body becomes the run's token, so that inputs can
// pass the guard. The query is split on & and = without decoding, as the server hands it on.
#include <string>
#include <string_view>

#include "web/http.hpp"

namespace korvalen::fuzz {

inline std::string withToken(std::string s, std::string_view token) {
  static constexpr std::string_view mark = "@TOKEN@";
  for (std::size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + token.size()))
    s.replace(at, mark.size(), token);
  return s;
}

inline web::Request parseRequest(std::string_view in, std::string_view token) {
  web::Request req;
  auto line = [&in]() {
    const std::size_t end = in.find('\n');
    std::string_view l = in.substr(0, end);
    in = end == std::string_view::npos ? std::string_view() : in.substr(end + 1);
    return l;
  };
  const std::string_view first = line();
  const std::size_t space = first.find(' ');
  req.method = std::string(first.substr(0, space));
  std::string target = space == std::string_view::npos ? "" : std::string(first.substr(space + 1));
  target = withToken(std::move(target), token);
  const std::size_t question = target.find('?');
  req.path = target.substr(0, question);
  if (question != std::string::npos) {
    std::string_view q = std::string_view(target).substr(question + 1);
    while (!q.empty()) {
      const std::size_t amp = q.find('&');
      const std::string_view pair = q.substr(0, amp);
      const std::size_t eq = pair.find('=');
      req.query.emplace_back(std::string(pair.substr(0, eq)),
                             eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1)));
      q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    }
  }
  while (!in.empty()) {
    const std::string_view header = line();
    if (header.empty()) break;
    const std::size_t colon = header.find(':');
    std::string_view value = colon == std::string_view::npos ? "" : header.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    req.headers.emplace_back(std::string(header.substr(0, colon)),
                             withToken(std::string(value), token));
  }
  req.body = withToken(std::string(in), token);
  return req;
}

}  // namespace korvalen::fuzz

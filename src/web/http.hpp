#pragma once
// The web layer's own request and response, so that every route is tested without a socket.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvalen::web {

struct Request {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::vector<std::pair<std::string, std::string>> query;    // decoded
  std::string body;

  // The first header of that name (names match without regard to case); empty when missing.
  std::string header(std::string_view name) const;
  bool hasQuery(std::string_view name) const;
  // The first value of a query parameter; empty when missing.
  std::string queryValue(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A body made once and shared (a page, a cached state), sent without a copy; when set, it is
  // the body and `body` is not used.
  std::shared_ptr<const std::string> shared;

  std::string_view bytes() const { return shared ? std::string_view(*shared) : body; }

  void setHeader(std::string name, std::string value);
  std::string header(std::string_view name) const;
};

// Fills path and query from a request target ("/print?y=5786&kinds=a%2Cb"): the path with its
// percent escapes decoded, each query pair with "+" as a space as well.
void splitTarget(std::string_view target, Request& req);

}  // namespace korvalen::web

// What the head of a request alone decides, before the server reads a body byte; and how a
// request target becomes a path and query.
#include <gtest/gtest.h>

#include "support/case_name.hpp"
#include "support/web_fixture.hpp"
#include "web/http.hpp"

namespace korvalen {
namespace {

using testing::WebFixture;

struct AdmissionCase {
  const char* name;
  std::string method, path, host;
  bool withToken;
  int refusal;  // 0: admitted
  std::size_t bodyLimit;
  bool quick;
};

class Admission : public WebFixture, public ::testing::WithParamInterface<AdmissionCase> {};

TEST_P(Admission, DecidesOnTheHeadAsServeWould) {
  const auto& c = GetParam();
  web::Request head;
  head.method = c.method;
  head.path = c.path;
  head.headers.emplace_back("Host", c.host);
  if (c.withToken) head.headers.emplace_back("X-Token", token);
  const auto a = handler->admit(head);
  EXPECT_EQ(a.refusal ? a.refusal->status : 0, c.refusal) << c.name;
  if (a.refusal) {
    // The same answer that the full handler gives.
    web::Response res;
    handler->serve(head, res);
    EXPECT_EQ(res.status, a.refusal->status) << c.name;
    EXPECT_EQ(res.body, a.refusal->body) << c.name;
    return;
  }
  EXPECT_EQ(a.bodyLimit, c.bodyLimit) << c.name;
  EXPECT_EQ(a.quick, c.quick) << c.name;
}

const std::string H = "127.0.0.1:47822";

INSTANTIATE_TEST_SUITE_P(
    Table, Admission,
    ::testing::Values(
        AdmissionCase{"foreign host on a page", "GET", "/", "evil.example", true, 403, 0, false},
        AdmissionCase{"foreign host on a call", "POST", "/api/import", "localhost:47822", true, 403,
                      0, false},
        AdmissionCase{"no token", "POST", "/api/person", H, false, 403, 0, false},
        AdmissionCase{"no token, odd method", "TRACE", "/api/state", H, false, 403, 0, false},
        AdmissionCase{"token, GET", "GET", "/api/state", H, true, 405, 0, false},
        AdmissionCase{"token, lower-case post", "post", "/api/state", H, true, 405, 0, false},
        AdmissionCase{"token, PROPFIND", "PROPFIND", "/api/delete", H, true, 405, 0, false},
        AdmissionCase{"main page, any method", "PROPFIND", "/", H, false, 0, 0, true},
        AdmissionCase{"unknown path goes to the main page's 404", "TRACE", "/x", H, false, 0, 0,
                      true},
        AdmissionCase{"alert page", "post", "/alert", H, false, 0, 0, true},
        AdmissionCase{"print page builds a list", "GET", "/print", H, false, 0, 0, false},
        AdmissionCase{"state reads no body", "POST", "/api/state", H, true, 0, 0, false},
        AdmissionCase{"convert", "POST", "/api/convert", H, true, 0, 1024, false},
        AdmissionCase{"person", "POST", "/api/person", H, true, 0, 4096, false},
        AdmissionCase{"delete", "POST", "/api/delete", H, true, 0, 256, false},
        AdmissionCase{"settings", "POST", "/api/settings", H, true, 0, 1024, false},
        AdmissionCase{"accept", "POST", "/api/accept", H, true, 0, 256, false},
        AdmissionCase{"docx", "POST", "/api/docx", H, true, 0, 1024, false},
        AdmissionCase{"pdf", "POST", "/api/pdf", H, true, 0, 1024, false},
        AdmissionCase{"ics", "POST", "/api/ics", H, true, 0, 1024, false},
        AdmissionCase{"import", "POST", "/api/import", H, true, 0, 2'097'152, false},
        AdmissionCase{"open", "POST", "/api/open", H, true, 0, 4096, false}),
    korvalen::testing::CaseName());

struct TargetCase {
  std::string target, path;
  std::vector<std::pair<std::string, std::string>> query;
};

TEST(SplitTarget, PathAndQueryDecoded) {
  const std::vector<TargetCase> cases = {
      {"/", "/", {}},
      {"/print?k=ab12&y=5786&kinds=yahrzeit%2Cbirthday",
       "/print",
       {{"k", "ab12"}, {"y", "5786"}, {"kinds", "yahrzeit,birthday"}}},
      {"/%61lert", "/alert", {}},
      {"/a+b?x=a+b&&y&=z", "/a+b", {{"x", "a b"}, {"y", ""}, {"", "z"}}},
      {"/bad%zz%4?q=%", "/bad%zz%4", {{"q", "%"}}},
      {"/print?k=1&k=2", "/print", {{"k", "1"}, {"k", "2"}}},
  };
  for (const auto& c : cases) {
    web::Request req;
    web::splitTarget(c.target, req);
    EXPECT_EQ(req.path, c.path) << c.target;
    EXPECT_EQ(req.query, c.query) << c.target;
  }
}

}  // namespace
}  // namespace korvalen

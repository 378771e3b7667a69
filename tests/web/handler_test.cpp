#include "web/handler.hpp"
#include "platform/platform_name.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"
#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using testing::WebFixture;

struct GuardCase {
  const char* name;
  std::string method, path, host, token, body;
  int status;
  std::string body_;  // expected body ("" = not checked)
};

class Guard : public WebFixture, public ::testing::WithParamInterface<GuardCase> {};

const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef";

TEST_P(Guard, AnswersAsTheTableSays) {
  const auto& c = GetParam();
  web::Request req;
  req.method = c.method;
  req.path = c.path;
  if (!c.host.empty()) req.headers.emplace_back("Host", c.host);
  if (c.token != "-") req.headers.emplace_back("X-Token", c.token);
  req.body = c.body;
  web::Response res;
  handler->serve(req, res);
  EXPECT_EQ(res.status, c.status) << c.name << ": " << res.bytes().substr(0, 200);
  if (!c.body_.empty()) {
    EXPECT_EQ(res.bytes(), c.body_) << c.name;
  }
  if (c.status >= 400) {
    EXPECT_EQ(res.header("Content-Type"), "text/plain; charset=utf-8") << c.name;
    EXPECT_EQ(res.header("X-Content-Type-Options"), "nosniff") << c.name;
  }
  // Every reply, pages, data and errors alike, is kept by no cache.
  EXPECT_EQ(res.header("Cache-Control"), "no-store") << c.name;
}

const std::string H = "127.0.0.1:47822";
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string ok256() {
  std::string s = R"({"id":")" + std::string(256 - 10, 'a') + R"("})";
  return s;  // exactly 256 bytes
}

INSTANTIATE_TEST_SUITE_P(
    Table, Guard,
    ::testing::Values(
        GuardCase{"localhost host", "GET", "/", "localhost:47822", kToken, "", 403, "forbidden\n"},
        GuardCase{"no port", "GET", "/", "127.0.0.1", kToken, "", 403, "forbidden\n"},
        GuardCase{"trailing dot", "GET", "/", "127.0.0.1.:47822", kToken, "", 403, ""},
        GuardCase{"no host", "GET", "/", "", kToken, "", 403, ""},
        GuardCase{"host on api", "POST", "/api/state", "localhost:47822", kToken, "", 403, ""},
        GuardCase{"main page", "GET", "/", H, "-", "", 200, ""},
        GuardCase{"main page by POST", "POST", "/", H, "-", "", 200, ""},
        GuardCase{"alert page", "DELETE", "/alert", H, "-", "", 200, ""},
        GuardCase{"index.html", "GET", "/index.html", H, "-", "", 404, "404 page not found\n"},
        GuardCase{"alert slash", "GET", "/alert/", H, "-", "", 404, ""},
        GuardCase{"api bare", "GET", "/api", H, kToken, "", 404, ""},
        GuardCase{"unknown api", "POST", "/api/nothing", H, kToken, "", 404, ""},
        GuardCase{"state GET with token", "GET", "/api/state", H, kToken, "", 405, "method\n"},
        GuardCase{"state GET without token", "GET", "/api/state", H, "-", "", 403, "forbidden\n"},
        GuardCase{"lower-case post", "post", "/api/state", H, kToken, "", 405, ""},
        GuardCase{"token upper case", "POST", "/api/state", H, upper(kToken), "", 403, ""},
        GuardCase{"token one more", "POST", "/api/state", H, kToken + "0", "", 403, ""},
        GuardCase{"token one less", "POST", "/api/state", H, kToken.substr(1), "", 403, ""},
        GuardCase{"empty token", "POST", "/api/state", H, "", "", 403, ""},
        GuardCase{"state ignores body", "POST", "/api/state", H, kToken, "{nonsense", 200, ""},
        GuardCase{"delete exactly 256", "POST", "/api/delete", H, kToken, ok256(), 200, ""},
        GuardCase{"256 bytes then a space", "POST", "/api/delete", H, kToken, ok256() + " ", 200,
                  ""},
        GuardCase{"delete over limit", "POST", "/api/delete", H, kToken,
                  R"({"id":")" + std::string(300, 'a') + R"("})", 400, "הנתונים לא תקינים\n"},
        GuardCase{"trailing bytes", "POST", "/api/delete", H, kToken, R"({"id":"ab"} trailing)",
                  200, ""},
        GuardCase{"empty body", "POST", "/api/delete", H, kToken, "", 400, "הנתונים לא תקינים\n"},
        GuardCase{"wrong type", "POST", "/api/delete", H, kToken, R"({"id":5})", 400, ""},
        GuardCase{"extra keys", "POST", "/api/convert", H, kToken,
                  R"({"year":5785,"month":12,"day":14,"heb":"x","next":{}})", 200, ""}),
    korvalen::testing::CaseName());

TEST_F(WebFixture, PageRepliesCarryExactlyTheirHeaders) {
  for (const char* path : {"/", "/alert"}) {
    web::Request req{.method = "GET", .path = path, .headers = {{"Host", "127.0.0.1:47822"}}};
    web::Response res;
    handler->serve(req, res);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res.header("Cache-Control"), "no-store");
    EXPECT_EQ(res.header("X-Frame-Options"), "DENY");
    EXPECT_EQ(res.headers.size(), 3u);
    EXPECT_EQ(res.bytes().find("__"), std::string::npos) << path << ": a placeholder left unfilled";
    EXPECT_NE(res.bytes().find(token), std::string::npos);
  }
}

TEST_F(WebFixture, MainPageCarriesTheFormsAnotherCopyReads) {
  web::Request req{.method = "GET", .path = "/", .headers = {{"Host", "127.0.0.1:47822"}}};
  web::Response res;
  handler->serve(req, res);
  EXPECT_NE(res.bytes().find("var TOKEN = \"" + token + "\""), std::string::npos);
  EXPECT_NE(res.bytes().find("גרסה 1.0.0"), std::string::npos);
}

TEST_F(WebFixture, ReplyIsCompactJsonWithOneLineFeed) {
  auto res = call("/api/state");
  EXPECT_EQ(res.header("Content-Type"), "application/json");
  EXPECT_EQ(res.header("Cache-Control"), "no-store");
  EXPECT_EQ(res.body.back(), '\n');
  EXPECT_EQ(res.body.find("\n"), res.body.size() - 1);
}

TEST(Handler, FillReplacesEveryPlaceholderEverywhere) {
  const std::string page =
      "__TOKEN__ __TOKEN__ __EMBLEM__ __LOGO__ __CREDITJSON__ __TITLE__ __VERSION__ __LIST__ "
      "__PLATFORM__";
  const std::string out = web::fillPageTemplate(page, "abc");
  EXPECT_EQ(out.find("__TOKEN__"), std::string::npos);
  EXPECT_NE(out.find("abc abc data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  EXPECT_NE(out.find("data:image/webp;base64,UklGR"), std::string::npos);
  EXPECT_NE(out.find("\"הלוח נוצר בחינם בתוכנה של \\\"Ormelin\\\" · "), std::string::npos);
  EXPECT_NE(out.find(" Korvalen 1.0.0 __LIST__ "), std::string::npos);  // the list is per request
  EXPECT_TRUE(out.ends_with(" " + std::string(shell::platformName)));
}

TEST(Handler, Base64OfEveryTailLength) {
  EXPECT_EQ(web::base64(""), "");
  EXPECT_EQ(web::base64("f"), "Zg==");
  EXPECT_EQ(web::base64("fo"), "Zm8=");
  EXPECT_EQ(web::base64("foo"), "Zm9v");
  EXPECT_EQ(web::base64("\xff\xfe\xfd\xfc"), "//79/A==");
}

TEST(Handler, TokensAndIdentifiersAreFreshLowercaseHex) {
  auto& sys = shell::system();
  const auto a = web::newToken(sys), b = web::newToken(sys);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 48u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  const auto id = web::newID(sys);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 16u);
  EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(Handler, ConstantTimeEqualityNeedsSameLengthAndBytes) {
  EXPECT_TRUE(web::constantTimeEqual("abc", "abc"));
  EXPECT_FALSE(web::constantTimeEqual("abc", "abd"));
  EXPECT_FALSE(web::constantTimeEqual("abc", "abcd"));
  EXPECT_FALSE(web::constantTimeEqual("", "a"));
}

}  // namespace
}  // namespace korvalen

// The one-time keys of the print page: what the PDF maker's browser gets instead of the token.
#include "web/print_keys.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::WebFixture;

TEST(PrintKeys, OpenOncePerKeyAndOnlyWithinTheirLife) {
  testing::TempDir dir;
  testing::FakePlatform platform{dir.path()};
  auto now = std::chrono::steady_clock::time_point{};
  web::PrintKeys keys([&] { return now; }, 15s);

  const auto a = keys.issue(platform);
  ASSERT_TRUE(a);
  EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9a-f]{48}")));
  EXPECT_TRUE(keys.take(*a));
  EXPECT_FALSE(keys.take(*a)) << "spent by its first use";

  const auto b = keys.issue(platform);
  now += 16s;
  EXPECT_FALSE(keys.take(*b)) << "expired";

  const auto c = keys.issue(platform);
  EXPECT_FALSE(keys.take(""));
  EXPECT_FALSE(keys.take(c->substr(1)));
  EXPECT_TRUE(keys.take(*c)) << "a wrong key spends nothing";

  // Only the newest few are kept.
  const auto first = keys.issue(platform);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(keys.issue(platform));
  EXPECT_FALSE(keys.take(*first));
}

struct PdfKey : WebFixture {
  std::string browserArgs() { return testing::readFile(dir.path() / "args"); }
};

TEST_F(PdfKey, ThePdfMakerGetsAOneTimeKeyNotTheToken) {
  // A browser that only records its arguments (the export then fails, which does not matter).
  const auto script = dir.path() / "browser.sh";
  testing::writeFile(
      script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir.path() / "args").string() + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  platform.browser = script;
  ASSERT_EQ(
      call("/api/person", R"({"name":"דנה","kind":"birthday","day":14,"month":12,"year":5772})")
          .status,
      200);
  call("/api/pdf", R"({"year":5785,"kinds":["birthday"]})");

  std::smatch m;
  const std::string args = browserArgs();
  ASSERT_TRUE(std::regex_search(args, m, std::regex("/print\\?k=([0-9a-f]+)&"))) << args;
  const std::string key = m[1];
  EXPECT_NE(key, token);
  EXPECT_EQ(args.find(token), std::string::npos) << "the token is on no command line";

  const auto print = [&](const std::string& k) {
    web::Request req;
    req.method = "GET";
    web::splitTarget("/print?k=" + k + "&y=5785&kinds=birthday", req);
    req.headers = {{"Host", "127.0.0.1:47822"}};
    web::Response res;
    handler->serve(req, res);
    return res.status;
  };
  EXPECT_EQ(print(key), 200);
  EXPECT_EQ(print(key), 403) << "used once";
  EXPECT_EQ(print(token), 200) << "the page's own preview still works";
}

}  // namespace
}  // namespace korvalen

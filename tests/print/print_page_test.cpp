/*
 * Tests the print page. printPage parses the year text and the comma-separated kinds and builds
 * the print list. It writes that list as JSON into the first __LIST__ placeholder of an HTML
 * template, escaped so that no value can close the script. The helpers for the access token, the
 * year and the kinds are tested on their own. The bundled print.html is checked for the
 * placeholders and element ids the page needs.
 */
#include "print/print_page.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "core/assets.hpp"

namespace korvalen {
namespace {

constexpr std::int64_t today = 739324;  // 14 Adar 5785
// The placeholder appears twice, once inside a script and once as text, so the tests can see which
// one gets filled.
const std::string tmpl = "<script>var l = __LIST__;</script><p>__LIST__</p>";

// Each person made here has a birthday on 14 Adar, which is today, so a page holds one event per
// person.
Person person(std::string name, std::string note = "") {
  Person p;
  p.ID = "0123456789abcdef";
  p.Name = std::move(name);
  p.Kind = "birthday";
  p.Day = 14;
  p.Month = 12;
  p.Year = 5772;
  p.Note = std::move(note);
  return p;
}

// The JSON that the page's script receives.
Json listIn(const std::string& page) {
  // Takes the text from the script head up to the first ";</script>" and parses it with exceptions
  // off. A malformed list comes back as a discarded value and fails the comparisons that follow.
  const std::string head = "<script>var l = ";
  const auto end = page.find(";</script>");
  EXPECT_EQ(page.rfind(head, 0), 0u);
  return Json::parse(page.substr(head.size(), end - head.size()), nullptr, false);
}

TEST(PrintPage, TokenMustMatchExactly) {
  // Tokens of the same length that differ in one character, by case or by position, are refused,
  // and so are shorter, longer and empty ones.
  const std::string token(48, 'a');
  EXPECT_TRUE(tokenMatches(token, token));
  for (const std::string& k :
       {std::string(), std::string(47, 'a'), std::string(49, 'a'), std::string(47, 'a') + "A",
        std::string(47, 'a') + "b", "b" + std::string(47, 'a')})
    EXPECT_FALSE(tokenMatches(k, token)) << k;
}

// parseYear takes an optional sign, leading zeros and digits, and nothing else. Spaces, decimals,
// a double sign and values too large for 64 bits all give 0, which the year window then refuses.
TEST(PrintPage, YearParsing) {
  const std::vector<std::pair<std::string, std::int64_t>> cases{
      {"5785", 5785}, {"+5785", 5785}, {"05785", 5785}, {"-1", -1},
      {"", 0},        {"abc", 0},      {"57a", 0},      {" 5785", 0},
      {"5785 ", 0},   {"5785.0", 0},   {"+-5", 0},      {"99999999999999999999", 0}};
  for (const auto& [y, want] : cases) EXPECT_EQ(parseYear(y), want) << y;
}

// Splits at every comma and keeps empty pieces, so an empty string gives one empty kind.
TEST(PrintPage, KindsSplitAtEveryComma) {
  EXPECT_EQ(splitKinds(""), std::vector<std::string>{""});
  EXPECT_EQ(splitKinds("birthday,,"), (std::vector<std::string>{"birthday", "", ""}));
  EXPECT_EQ(splitKinds("a,b"), (std::vector<std::string>{"a", "b"}));
}

TEST(PrintPage, FailureTable) {
  const std::vector<Person> people{person("דנה")};
  struct Case {
    std::string y, kinds, error;
  };
  // When both the year and the kinds are bad, the invalid-data error wins, because the year is
  // checked first.
  const std::vector<Case> cases{
      {"5785", "", "בחרו מה להכניס ללוח"},       {"5785", "Birthday", "בחרו מה להכניס ללוח"},
      {"", "birthday", "הנתונים לא תקינים"},     {"abc", "birthday", "הנתונים לא תקינים"},
      {"5795", "birthday", "הנתונים לא תקינים"}, {"", "", "הנתונים לא תקינים"},
  };
  for (const auto& c : cases) {
    const auto page = printPage(tmpl, people, today, c.y, c.kinds);
    ASSERT_FALSE(page) << c.y << " / " << c.kinds;
    EXPECT_EQ(page.error().text, c.error);
  }
  // Empty pieces among the kinds are ignored as long as one known kind remains.
  const auto page = printPage(tmpl, people, today, "5785", "birthday,,");
  ASSERT_TRUE(page);
  EXPECT_EQ(listIn(*page)["events"].size(), 1u);
}

TEST(PrintPage, NamesCannotEndTheScript) {
  // The name tries to close the script early. The note carries U+2028 and U+2029, which JavaScript
  // treats as line ends, and an HTML comment opener.
  const std::string name = "</script><script>alert(1)</script> & co";
  const std::string note = "a\u2028b\u2029c <!-- x";
  const auto page = printPage(tmpl, {person(name, note)}, today, "5785", "birthday");
  ASSERT_TRUE(page);
  // Only the template's own closing tag remains; the data's markup characters are escapes.
  EXPECT_EQ(page->find("</script>"), page->rfind("</script>"));
  for (const char* raw : {"<script>alert", "& co", "\u2028", "\u2029", "<!--"})
    EXPECT_EQ(page->find(raw), std::string::npos) << raw;
  EXPECT_NE(page->find("\\u003c/script\\u003e"), std::string::npos);
  EXPECT_NE(page->find("\\u0026 co"), std::string::npos);

  const Json l = listIn(*page);
  ASSERT_EQ(l["events"].size(), 1u);
  EXPECT_EQ(l["events"][0]["name"], name);
  EXPECT_EQ(l["events"][0]["note"], note);
  EXPECT_EQ(l["title"], "לוח התאריכים לשנת תשפ\"ה");
  // The first placeholder only; one in the data would stay text too.
  EXPECT_NE(page->find("<p>__LIST__</p>"), std::string::npos);
}

TEST(PrintPage, EmptyListIsWrittenAsAList) {
  const auto page = printPage(tmpl, {}, today, "5786", "wedding");
  ASSERT_TRUE(page);
  EXPECT_EQ(listIn(*page)["events"], Json::array());
}

// Each placeholder stands exactly once in print.html, so each replacement fills one place.
TEST(PrintPageTemplate, HoldsItsPlaceholdersAndElements) {
  const std::string page(assets::get("print.html"));
  ASSERT_FALSE(page.empty());
  for (const std::string p : {"__LOGO__", "__EMBLEM__", "__CREDITJSON__", "__LIST__"}) {
    EXPECT_NE(page.find(p), std::string::npos) << p;
    EXPECT_EQ(page.find(p), page.rfind(p)) << p;
  }
  // The list goes into the script, which must be the first place the placeholder stands.
  const auto script = page.find("<script>");
  EXPECT_LT(script, page.find("__LIST__"));
  EXPECT_LT(page.find("__LIST__"), page.find("</script>"));
  for (const char* id : {R"(id="title")", R"(id="sub")", R"(id="rows")", R"(id="credit")"})
    EXPECT_NE(page.find(id), std::string::npos) << id;
  EXPECT_NE(page.find("<title>לוח תאריכים</title>"), std::string::npos);
  // Texts are set as text, never parsed as markup.
  EXPECT_EQ(page.find("innerHTML"), std::string::npos);
}

}  // namespace
}  // namespace korvalen

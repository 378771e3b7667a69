#include "core/json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace korvalen {
namespace {

TEST(JsonWrite, EscapesMarkupAndSeparatorsAndKeepsHebrew) {
  Json j = Json::object();
  j["t"] = "a<b>&c\u2028d\u2029e \"q\" \\ \n שלום";
  EXPECT_EQ(dumpCompact(j),
            "{\"t\":\"a\\u003cb\\u003e\\u0026c\\u2028d\\u2029e \\\"q\\\" \\\\ \\n שלום\"}\n");
}

TEST(JsonWrite, ReplacesInvalidUtf8InsteadOfFailing) {
  const std::string bad = std::string("x") + char(0xff) + "y" + char(0xc3) + "\xa9" + char(0xe2);
  Json j = Json::object();
  j[bad] = bad;
  EXPECT_EQ(dumpCompact(j), "{\"x\ufffdyé\ufffd\":\"x\ufffdyé\ufffd\"}\n");
}

TEST(JsonWrite, IndentedFormHasNoTrailingNewlineAndKeepsInsertionOrder) {
  Json j = Json::object();
  j["z"] = 1;
  j["a"] = Json::array({1, 2});
  j["e"] = Json::array();
  j["o"] = Json::object();
  j["n"] = nullptr;
  EXPECT_EQ(dumpIndented(j),
            "{\n  \"z\": 1,\n  \"a\": [\n    1,\n    2\n  ],\n  \"e\": [],\n  \"o\": {},\n"
            "  \"n\": null\n}");
}

TEST(JsonWrite, SortedKeysUsesByteOrder) {
  Json j = Json::object();
  j["b"] = 1;
  j["B"] = 2;
  j["א"] = 3;
  j["a"] = 4;
  EXPECT_EQ(dumpCompact(sortedKeys(j)), "{\"B\":2,\"a\":4,\"b\":1,\"א\":3}\n");
}

TEST(JsonWrite, PersonOmitsEmptyOptionalFieldsAndKeepsFieldOrder) {
  Person p{.ID = "0123456789abcdef",
           .Name = "אבא",
           .Kind = "yahrzeit",
           .Day = 3,
           .Month = 7,
           .Year = 5780};
  EXPECT_EQ(dumpCompact(toJson(p)),
            "{\"id\":\"0123456789abcdef\",\"name\":\"אבא\",\"kind\":\"yahrzeit\",\"day\":3,"
            "\"month\":7,\"year\":5780}\n");
  p.Greg = "2020-01-01";
  p.Sunset = true;
  p.Adar = "adar2";
  p.Note = "n";
  EXPECT_EQ(dumpCompact(toJson(p)),
            "{\"id\":\"0123456789abcdef\",\"name\":\"אבא\",\"kind\":\"yahrzeit\",\"day\":3,"
            "\"month\":7,\"year\":5780,\"greg\":\"2020-01-01\",\"sunset\":true,\"adar\":\"adar2\","
            "\"note\":\"n\"}\n");
}

TEST(JsonWrite, AbsentListIsNullAndEmptyListIsEmptyArray) {
  Settings s;
  EXPECT_EQ(dumpCompact(toJson(s)),
            "{\"accepted\":false,\"people\":null,\"days\":null,\"hour\":0}\n");
  s.People = std::vector<Person>{};
  s.Days = std::vector<std::int64_t>{};
  s.Notified["b:1:0"] = 2;
  s.Notified["a:1:0"] = 1;
  EXPECT_EQ(dumpCompact(toJson(s)),
            "{\"accepted\":false,\"people\":[],\"days\":[],\"hour\":0,"
            "\"notified\":{\"a:1:0\":1,\"b:1:0\":2}}\n");
}

struct ReadCase {
  std::string input;
  bool ok;
  std::int64_t hour;
};

class JsonReadInt : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonReadInt, AcceptsOnlyWholeNumbersInRange) {
  const auto& c = GetParam();
  auto j = parseFirst(c.input, 1 << 20);
  ASSERT_TRUE(j) << c.input;
  Settings s;
  s.Hour = -5;
  const bool ok = fromJson(*j, s).has_value();
  EXPECT_EQ(ok, c.ok) << c.input;
  if (ok) {
    EXPECT_EQ(s.Hour, c.hour) << c.input;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReadInt,
    ::testing::Values(ReadCase{R"({"hour": 7})", true, 7}, ReadCase{R"({"hour": -0})", true, 0},
                      ReadCase{R"({"hour": null})", true, -5}, ReadCase{R"({"HOUR": 8})", true, 8},
                      ReadCase{R"({"hour": 3, "Hour": 4})", true, 3},  // exact match wins
                      ReadCase{R"({"hour": 7.0})", false, 0},
                      ReadCase{R"({"hour": 7e0})", false, 0},
                      ReadCase{R"({"hour": "7"})", false, 0},
                      ReadCase{R"({"hour": true})", false, 0},
                      ReadCase{R"({"hour": 9223372036854775807})", true, 9223372036854775807},
                      ReadCase{R"({"hour": -9223372036854775808})", true,
                               std::numeric_limits<std::int64_t>::min()},
                      ReadCase{R"({"hour": 9223372036854775808})", false, 0},
                      ReadCase{R"({"hour": 99999999999999999999})", false, 0}));

TEST(JsonRead, OnlyTheFirstValueIsReadWithinTheLimit) {
  EXPECT_TRUE(parseFirst(R"({"a":1} trailing junk {)", 100));
  EXPECT_TRUE(parseFirst(R"({"a":1})", 7));
  EXPECT_FALSE(parseFirst(R"({"a":1})", 6));  // still open at the limit
  EXPECT_FALSE(parseFirst(R"({"a":1})", -1));
  EXPECT_FALSE(parseFirst("", 100));
  EXPECT_FALSE(parseFirst("{\"a\":", 100));
}

// Stored files are read whole: after the value only white space may follow. Request bodies
// (parseFirst) keep reading the first value alone.
TEST(JsonRead, AWholeValueAllowsOnlyWhiteSpaceAfterIt) {
  struct Case {
    std::string text;
    bool whole;
  };
  for (const Case& c : {Case{R"({"a":1})", true}, Case{" \t\r\n{\"a\":1} \t\r\n", true},
                        Case{"[1,2]\n", true}, Case{R"({"a":1} x)", false},
                        Case{R"({"a":1}{"a":2})", false}, Case{R"({"a":1},)", false},
                        Case{std::string("{\"a\":1}\0", 8), false},
                        Case{std::string("{\"a\":1}\0junk", 12), false},
                        Case{"{\"a\":1}\f", false},  // not JSON white space
                        Case{"{\"a\":1}\u00a0", false}, Case{"", false}, Case{"{\"a\":", false}}) {
    const auto whole = parseWhole(c.text);
    EXPECT_EQ(whole.has_value(), c.whole) << c.text;
    if (whole) {
      EXPECT_EQ(*whole, *parseFirst(c.text, 100)) << c.text;
    } else {
      EXPECT_EQ(whole.error(), invalidData()) << c.text;
    }
    // What begins with a whole value is a good request body, whatever follows.
    if (c.text.starts_with(R"({"a":1})")) {
      EXPECT_TRUE(parseFirst(c.text, 100)) << c.text;
    }
  }
}

TEST(JsonRead, InvalidUtf8IsInvalidDataNotACrash) {
  const std::string bad = std::string("{\"name\":\"a") + char(0xff) + "\"}";
  auto j = parseFirst(bad, 100);
  ASSERT_FALSE(j);
  EXPECT_EQ(j.error(), invalidData());
}

TEST(JsonRead, WrongTypesFailAndUnknownKeysAreIgnored) {
  Person p;
  EXPECT_TRUE(fromJson(*parseFirst(R"({"id":"ab","heb":"x","extra":[1]})", 100), p));
  EXPECT_EQ(p.ID, "ab");
  EXPECT_FALSE(fromJson(*parseFirst(R"({"name":5})", 100), p));
  EXPECT_FALSE(fromJson(*parseFirst(R"({"sunset":"yes"})", 100), p));
  EXPECT_FALSE(fromJson(*parseFirst(R"([1,2])", 100), p));
  Settings s;
  EXPECT_FALSE(fromJson(*parseFirst(R"({"days":[1,"2"]})", 100), s));
  EXPECT_FALSE(fromJson(*parseFirst(R"({"people":{}})", 100), s));
  EXPECT_FALSE(fromJson(*parseFirst(R"({"notified":{"k":1.5}})", 100), s));
}

TEST(JsonRead, RoundTripOfSettings) {
  Settings s;
  s.Accepted = true;
  s.People = std::vector<Person>{{.ID = "0123456789abcdef",
                                  .Name = "<&>",
                                  .Kind = "other",
                                  .Day = 1,
                                  .Month = 13,
                                  .Year = 5784,
                                  .Greg = "2024-03-11",
                                  .Sunset = true,
                                  .Adar = "adar1",
                                  .Note = "x\u2028y"}};
  s.Days = std::vector<std::int64_t>{30, 0};
  s.Hour = 23;
  s.Notified["0123456789abcdef:739000:0"] = 1700000000;
  Settings back;
  ASSERT_TRUE(fromJson(*parseFirst(dumpIndented(toJson(s)), 1 << 20), back));
  EXPECT_EQ(back, s);
}

// "girl", "place" and "keepShabbat" are optional keys: a file without them is written back byte for
// byte, and one with them loses nothing else.
TEST(JsonRead, OptionalGirlPlaceAndShabbatKeysKeepEveryOtherByte) {
  const std::string person =
      R"({"id": "0123456789abcdef", "name": "נועה", "kind": "birthday", "day": 1, "month": 7, )"
      R"("year": 5774, "note": "x")";
  const std::string rest = R"(], "days": [7, 1, 0], "hour": 9, "notified": {"a:1:0": 5})";
  const struct {
    std::string file;
    bool girl;
    std::optional<std::string> place;
    bool keepShabbat;
  } cases[] = {
      {R"({"accepted": true, "people": [)" + person + "}" + rest + "}", false, std::nullopt, false},
      {R"({"accepted": true, "people": [)" + person + R"(, "girl": true})" + rest + "}", true,
       std::nullopt, false},
      {R"({"accepted": true, "people": [)" + person + R"(, "girl": false})" + rest + "}", false,
       std::nullopt, false},
      {R"({"accepted": true, "people": [)" + person + "}" + rest +
           R"(, "place": "new-york", "keepShabbat": true})",
       false, "new-york", true},
      // An unknown place code (a newer version's) is kept as it is.
      {R"({"accepted": true, "people": [)" + person + "}" + rest + R"(, "place": "atlantis"})",
       false, "atlantis", false},
  };
  const std::string plain = dumpIndented(*parseFirst(cases[0].file, 1 << 20));
  for (const auto& c : cases) {
    Settings s;
    ASSERT_TRUE(fromJson(*parseFirst(c.file, 1 << 20), s)) << c.file;
    ASSERT_EQ(s.People->size(), 1u);
    EXPECT_EQ((*s.People)[0].Girl, c.girl);
    EXPECT_EQ(s.Place, c.place);
    EXPECT_EQ(placeOf(s), c.place.value_or(""));
    EXPECT_EQ(s.KeepShabbat, c.keepShabbat);
    const std::string written = dumpIndented(toJson(s));
    // Written with the keys set and nothing else changed.
    Settings without = s;
    (*without.People)[0].Girl = false;
    without.Place.reset();
    without.KeepShabbat = false;
    EXPECT_EQ(dumpIndented(toJson(without)), plain);
    EXPECT_EQ(written.find("\"girl\"") != std::string::npos, c.girl) << written;
    EXPECT_EQ(written.find("\"keepShabbat\"") != std::string::npos, c.keepShabbat) << written;
    Settings back;
    ASSERT_TRUE(fromJson(*parseFirst(written, 1 << 20), back));
    EXPECT_EQ(back, s);
  }
  Settings s;
  EXPECT_FALSE(fromJson(*parseFirst(R"({"people": [{"girl": "yes"}]})", 1 << 20), s));
  // A Shabbat choice of another type (a later version's) is dropped like the place's, never fatal.
  ASSERT_TRUE(fromJson(*parseFirst(R"({"keepShabbat": "yes"})", 1 << 20), s));
  EXPECT_FALSE(s.KeepShabbat);
}

// Keys keep their order, and a repeated key keeps its first place with its last value, in small
// objects and in objects large enough to be read through an index.
TEST(JsonRead, KeyOrderAndRepeatedKeysInSmallAndLargeObjects) {
  for (int n : {3, 40}) {
    std::string text = "{";
    for (int i = n; i > 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k2\":\"last\",\"k" + std::to_string(n) + "\":{\"x\":[1,{\"y\":null}]}}";
    const auto j = parseFirst(text, 1 << 20);
    ASSERT_TRUE(j) << n;
    ASSERT_EQ(j->size(), static_cast<std::size_t>(n));
    auto it = j->items().begin();
    EXPECT_EQ(it.key(), "k" + std::to_string(n));
    EXPECT_EQ(it.value(), Json::parse(R"({"x":[1,{"y":null}]})"));
    int expected = n;
    for (const auto& [k, v] : j->items()) EXPECT_EQ(k, "k" + std::to_string(expected--));
    EXPECT_EQ((*j)["k2"], "last");
    EXPECT_EQ((*j)["k1"], 1);
  }
}

// Sizes that took minutes with a search per key: every key is read, and deep nesting does not
// exhaust the stack.
TEST(JsonRead, WideObjectsAndDeepNesting) {
  Settings s;
  for (int i = 0; i < 200000; ++i) s.Notified["k:" + std::to_string(i) + ":0"] = i;
  Settings back;
  ASSERT_TRUE(fromJson(*parseFirst(dumpIndented(toJson(s)), 1 << 26), back));
  EXPECT_EQ(back.Notified, s.Notified);

  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_TRUE(parseFirst(deep, 1 << 20));
  EXPECT_FALSE(parseFirst(std::string(200000, '['), 1 << 20));
}
}  // namespace
}  // namespace korvalen

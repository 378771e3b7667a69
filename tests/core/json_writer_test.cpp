#include "core/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/json.hpp"

namespace korvalen {
namespace {

// The string writing of the tree writer as it was before the direct writer took it over, one
// character at a time: the reference the fast path must match byte for byte.
std::string referenceString(std::string_view s) {
  const auto length = [&](std::size_t i) -> std::size_t {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    char32_t min, cp;
    if ((c & 0xE0) == 0xC0) {
      n = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
  };
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = length(i);
    if (n == 0) {
      out += "\ufffd";
      ++i;
      continue;
    }
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    } else if (n > 1) {
      out.append(s.substr(i, n));
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
    i += n;
  }
  return out + "\"";
}

TEST(JsonWriterString, MatchesTheCharacterByCharacterWriter) {
  const std::string cases[] = {
      "",
      "plain ascii 0123 ~\x7f",
      "שלום עולם",
      "a<b>&c \"q\" \\ / \n\r\t\b\f\x01\x1f",
      "\u2028\u2029x\u2028",
      "\xe2\x80\xa7 \xe2\x80\xaa",                        // neighbours of the separators
      "end\xe2\x80",                                      // cut inside a sequence
      "\xc0\x80 \xc1\xbf \xed\xa0\x80 \xf4\x90\x80\x80",  // overlong, surrogate, beyond U+10FFFF
      "\xff\xfe x \x80 \xd7",                             // stray bytes
      "😀 日本 é ש\"ם",                                    // four, three and two bytes
      std::string("nul\0inside", 10),
  };
  for (const auto& s : cases) {
    std::string out = "x";
    appendJsonString(out, s);
    EXPECT_EQ(out, "x" + referenceString(s)) << s;
    std::string direct;
    JsonWriter(direct).string(s);
    EXPECT_EQ(direct, referenceString(s)) << s;
  }
}

TEST(JsonWriterString, EveryByteAloneAndBetweenHebrewLetters) {
  for (int b = 0; b < 256; ++b) {
    for (const std::string& s : {std::string(1, char(b)), "א" + std::string(1, char(b)) + "ב"}) {
      std::string out;
      appendJsonString(out, s);
      ASSERT_EQ(out, referenceString(s)) << b;
    }
  }
}

TEST(JsonWriter, NestingCommasAndNumbersMatchTheTreeWriter) {
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  Json tree = Json::object();
  tree["a"] = Json::array();
  tree["b"] = Json::object();
  tree["c"] = Json::array({Json::array(), Json::object(), 0, min, max, true, false, nullptr});
  tree["d"] = Json::array({Json::object({{"x", "y"}})});
  tree["e"] = "<&>";

  std::string out;
  {
    JsonWriter w(out);  // no room ahead: every piece grows the string
    w.beginObject();
    w.key("a").beginArray().endArray();
    w.key("b").beginObject().endObject();
    w.key("c").beginArray();
    w.beginArray().endArray().beginObject().endObject();
    w.integer(0).integer(min).integer(max).boolean(true).boolean(false).null();
    w.endArray();
    w.key("d").beginArray().beginObject().key("x").string("y").endObject().endArray();
    w.key("e").string("<&>");
    w.endObject().raw("\n");
  }
  EXPECT_EQ(out, dumpCompact(tree));
}

TEST(JsonWriter, WritesAfterWhatTheStringHeldAndCutsTheRoomLeftOver) {
  std::string out = "prefix:";
  {
    JsonWriter w(out, 1 << 16);
    w.beginArray().integer(1).endArray();
  }
  EXPECT_EQ(out, "prefix:[1]");
}

}  // namespace
}  // namespace korvalen

// Checking of dates and records, and the conversion of the edit dialog.
#include "calendar/check.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calendar/convert.hpp"

namespace korvalen {
namespace {

// Tests the checks a record and its date must pass before saving, and the conversion the edit
// dialog asks for. Tables of cases drive checkDate and trimAndValidate, and each case compares the
// error text that messageOf pulls out; another table compares error codes. Each trimAndValidate
// case changes one or two fields of a fresh validPerson, so each case tests one rule and the order
// of the checks is pinned down. convert gets records built by civil, and its JSON reply is
// compared as serialised text, including a random run that must never throw.
const std::string badDate = "התאריך לא תקין";
const std::string badData = "הנתונים לא תקינים";

// A Status that tests true is a success, and the empty text returned then is what marks a valid
// case in the tables below.
std::string messageOf(const Status& s) {
  return s ? "" : s.error().text;
}

TEST(CheckDate, RangesAndMonthLengths) {
  struct Case {
    std::int64_t y, m, d;
    std::string message;  // empty: valid
  };
  // Years 3500 to 6200, months 1 to 13 and days 1 to 30 pass the generic bounds, and anything else
  // gets badDate. Within those bounds the year decides: month 13 needs a leap year and day 30
  // needs a month of 30 days that year. Each of these is refused with a message naming the year
  // and the month.
  const Case cases[] = {
      {3499, 7, 1, badDate},
      {6201, 7, 1, badDate},
      {5785, 0, 1, badDate},
      {5785, 14, 1, badDate},
      {5785, 7, 0, badDate},
      {5785, 7, 31, badDate},
      {3500, 7, 1, ""},
      {6200, 6, 29, ""},
      {5784, 13, 1, ""},
      {5785, 8, 30, ""},   // a complete year: 30 Cheshvan exists
      {5784, 12, 30, ""},  // Adar I of a leap year
      {5785, 13, 1, "בשנת תשפ\"ה לא היה אדר ב' (היא לא שנה מעוברת). בחרו \"אדר\"."},
      {5786, 8, 30, "בשנת תשפ\"ו היו בחודש חשוון רק 29 ימים."},
      {5784, 9, 30, "בשנת תשפ\"ד היו בחודש כסלו רק 29 ימים."},
      {5785, 12, 30, "בשנת תשפ\"ה היו בחודש אדר רק 29 ימים."},
      {5784, 13, 30, "בשנת תשפ\"ד היו בחודש אדר ב' רק 29 ימים."},
      {5785, 2, 30, "בשנת תשפ\"ה היו בחודש אייר רק 29 ימים."},
      {6000, 13, 1, "בשנת ו' לא היה אדר ב' (היא לא שנה מעוברת). בחרו \"אדר\"."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf(checkDate(c.y, c.m, c.d)), c.message) << c.y << "/" << c.m << "/" << c.d;
  }
}

// Passes every check; 5785 is a common year, so month 12 here is the plain Adar.
Person validPerson() {
  Person p;
  p.ID = "0123456789abcdef";
  p.Name = "שרה";
  p.Kind = "yahrzeit";
  p.Year = 5785;
  p.Month = 12;
  p.Day = 14;
  return p;
}

// With the two-byte Hebrew letters used below, n copies are n letters but 2n bytes.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TrimAndValidate, ChecksInOrder) {
  struct Case {
    const char* what;
    void (*change)(Person&);
    std::string message;
  };
  // A blank name is reported before an unknown kind, and any data error comes before the date
  // check, so month 13 with a bad Adar value gets badData. No-break and ideographic spaces count
  // as space. Kind is matched with its case, IDs need 8 to 32 lowercase hexadecimal digits, and
  // Greg is checked only for its ASCII digit shape, so 2025-02-30 passes.
  const Case cases[] = {
      {"valid", [](Person&) {}, ""},
      {"80 letters", [](Person& p) { p.Name = repeat("א", 80); }, ""},
      {"81 letters", [](Person& p) { p.Name = repeat("א", 81); }, badData},
      {"300-letter note", [](Person& p) { p.Note = repeat("ב", 300); }, ""},
      {"301-letter note", [](Person& p) { p.Note = repeat("ב", 301); }, badData},
      {"empty name", [](Person& p) { p.Name = ""; }, "כתבו שם"},
      {"spaces only", [](Person& p) { p.Name = " \t\u00a0\u3000 "; }, "כתבו שם"},
      {"name before kind",
       [](Person& p) {
         p.Name = " ";
         p.Kind = "x";
       },
       "כתבו שם"},
      {"other kinds", [](Person& p) { p.Kind = "other"; }, ""},
      {"unknown kind", [](Person& p) { p.Kind = "Yahrzeit"; }, badData},
      {"8-digit id", [](Person& p) { p.ID = "0123abcd"; }, ""},
      {"32-digit id", [](Person& p) { p.ID = repeat("f", 32); }, ""},
      {"7-digit id", [](Person& p) { p.ID = "0123abc"; }, badData},
      {"33-digit id", [](Person& p) { p.ID = repeat("f", 33); }, badData},
      {"uppercase id", [](Person& p) { p.ID = "0123ABCD"; }, badData},
      {"empty id", [](Person& p) { p.ID = ""; }, badData},
      {"adar2", [](Person& p) { p.Adar = "adar2"; }, ""},
      {"adar1", [](Person& p) { p.Adar = "adar1"; }, ""},
      {"adar3", [](Person& p) { p.Adar = "adar3"; }, badData},
      {"greg shape", [](Person& p) { p.Greg = "2025-03-14"; }, ""},
      {"greg shape only", [](Person& p) { p.Greg = "2025-02-30"; }, ""},
      {"short greg", [](Person& p) { p.Greg = "2025-3-14"; }, badData},
      {"greg with line feed", [](Person& p) { p.Greg = "2025-03-14\n"; }, badData},
      {"greg in other digits", [](Person& p) { p.Greg = "٢٠٢٥-03-14"; }, badData},
      {"date last", [](Person& p) { p.Month = 13; },
       "בשנת תשפ\"ה לא היה אדר ב' (היא לא שנה מעוברת). בחרו \"אדר\"."},
      {"data before date",
       [](Person& p) {
         p.Month = 13;
         p.Adar = "x";
       },
       badData},
      {"year out of range", [](Person& p) { p.Year = 6201; }, badDate},
  };
  for (const Case& c : cases) {
    Person p = validPerson();
    c.change(p);
    EXPECT_EQ(messageOf(trimAndValidate(p)), c.message) << c.what;
  }
}

// The program tells a wrong date from other wrong data by the code, not by the words.
TEST(TrimAndValidate, ErrorsCarryTheirCode) {
  struct Case {
    const char* what;
    void (*change)(Person&);
    ErrorCode code;
  };
  // The leap-month error has its own wording but shares invalidDate with the out-of-range year.
  const Case cases[] = {
      {"no name", [](Person& p) { p.Name = " "; }, ErrorCode::invalidData},
      {"kind", [](Person& p) { p.Kind = "nothing"; }, ErrorCode::invalidData},
      {"adar2 in a common year", [](Person& p) { p.Month = 13; }, ErrorCode::invalidDate},
      {"year out of range", [](Person& p) { p.Year = 6201; }, ErrorCode::invalidDate},
  };
  for (const Case& c : cases) {
    Person p = validPerson();
    c.change(p);
    const Status st = trimAndValidate(p);
    ASSERT_FALSE(st) << c.what;
    EXPECT_EQ(st.error().code, c.code) << c.what;
  }
  EXPECT_EQ(invalidData().code, ErrorCode::invalidData);
}

// The trimmed name and note are written back before the kind check fails; a space inside the text,
// like the no-break space, stays.
TEST(TrimAndValidate, TrimsNameAndNoteEvenWhenLaterChecksFail) {
  Person p = validPerson();
  p.Name = "\u2003 \n רחל\u00a0בת לאה \t\u3000";
  p.Note = "\u2028 הערה \r\n";
  p.Kind = "nothing";
  EXPECT_EQ(messageOf(trimAndValidate(p)), badData);
  EXPECT_EQ(p.Name, "רחל\u00a0בת לאה");
  EXPECT_EQ(p.Note, "הערה");
}

// Bytes that are not valid UTF-8 are kept as text and not trimmed as space, so the name is not
// blank.
TEST(TrimAndValidate, BadBytesAreNotSpace) {
  Person p = validPerson();
  p.Name = " \xff\xfe ";
  EXPECT_EQ(messageOf(trimAndValidate(p)), "");
  EXPECT_EQ(p.Name, "\xff\xfe");
}

// Year, Month and Day are set to values checkDate refuses, so a reply read from them would be an
// error.
Person civil(std::string greg, bool sunset = false) {
  Person p;
  p.Greg = std::move(greg);
  p.Sunset = sunset;
  p.Year = 5000;  // ignored when a civil date is given
  p.Month = 99;
  p.Day = 99;
  return p;
}

// Sunset moves the reply one day on: 13 March 2025 gives 13 Adar, and with sunset it gives 14
// Adar. plainAdar is true for Adar of a common year and false for Adar II of 5784.
TEST(Convert, CivilDate) {
  EXPECT_EQ(convert(civil("2025-03-13")).dump(),
            R"({"day":13,"heb":"י\"ג באדר תשפ\"ה","month":12,"plainAdar":true,"year":5785})");
  EXPECT_EQ(convert(civil("2025-03-13", true)).dump(),
            R"({"day":14,"heb":"י\"ד באדר תשפ\"ה","month":12,"plainAdar":true,"year":5785})");
  EXPECT_EQ(convert(civil("2024-03-24")).dump(),
            R"({"day":14,"heb":"י\"ד באדר ב' תשפ\"ד","month":13,"plainAdar":false,"year":5784})");
  EXPECT_EQ(convert(civil("2024-02-29"))["day"], 20);  // a leap day exists
  EXPECT_EQ(convert(civil("1800-01-01"))["year"], 5560);  // the first civil year taken
  EXPECT_EQ(convert(civil("2239-12-31"))["year"], 6000);  // the last one
}

TEST(Convert, RefusedCivilDates) {
  // All of these get the one generic message: impossible days such as 29 February 1900, any break
  // from zero-padded YYYY-MM-DD, surrounding spaces or a sign, and civil years outside 1800 to
  // 2239.
  const char* refused[] = {
      "2025-02-29", "2025-13-01", "2025-00-10",  "2025-04-31",  "2025-01-00", "0000-01-01",
      "2025-3-1",   "2025/03/01", " 2025-03-01", "2025-03-01 ", "+025-03-01", "-025-03-01",
      "2025-03-1a", "20250-3-01", "1900-02-29",  "9999-12-31",
      "2440-12-31",  // Hebrew year 6201, refused by the date check
      "0001-01-01", "1500-03-10", "1799-12-31", "2240-01-01",  // civil years outside 1800-2239
  };
  for (const char* text : refused) {
    EXPECT_EQ(convert(civil(text)).dump(), R"({"error":"התאריך לא תקין"})") << text;
  }
}

// With Greg empty, the Hebrew fields are read and the reply adds greg as day.month.year without
// leading zeros; checkDate's messages pass through unchanged.
TEST(Convert, HebrewDate) {
  Person p;
  p.Year = 5784, p.Month = 12, p.Day = 14;
  EXPECT_EQ(
      convert(p).dump(),
      R"({"day":14,"greg":"23.2.2024","heb":"י\"ד באדר א' תשפ\"ד","month":12,"plainAdar":false,"year":5784})");
  p.Year = 5785;
  p.Sunset = true;  // read only with a civil date
  EXPECT_EQ(
      convert(p).dump(),
      R"({"day":14,"greg":"14.3.2025","heb":"י\"ד באדר תשפ\"ה","month":12,"plainAdar":true,"year":5785})");
  p.Month = 13;
  EXPECT_EQ(convert(p).dump(),
            R"({"error":"בשנת תשפ\"ה לא היה אדר ב' (היא לא שנה מעוברת). בחרו \"אדר\"."})");
  p.Year = 3499;
  EXPECT_EQ(convert(p).dump(), R"({"error":"התאריך לא תקין"})");
}

// Whatever the bytes of the typed date, the reply is an error or a date, never an exception.
TEST(Convert, AnyBytes) {
  // The fixed seed keeps the run repeatable. Lengths run from 1 to 12, even rounds take any byte,
  // odd rounds take bytes of alphabet, and every third text of ten or more bytes gets dashes at
  // positions 4 and 7 so that it gets further into the parsing.
  std::mt19937_64 random(20250314);
  const std::string alphabet = "0123456789-- \n\x00\xff\xd7\x90+";
  for (int i = 0; i < 200000; ++i) {
    std::string text(1 + random() % 12, ' ');
    for (char& c : text) {
      c = (i % 2 == 0) ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
    }
    if (i % 3 == 0 && text.size() >= 10) text[4] = text[7] = '-';
    Json reply;
    ASSERT_NO_THROW(reply = convert(civil(text)));
    ASSERT_TRUE(reply.contains("error") || reply.contains("heb"));
  }
  // Every text in this grid has the exact shape, so each one reaches the checks of its numbers.
  for (std::int64_t y = 0; y <= 9999; y += 7) {
    for (int m = 0; m <= 13; ++m) {
      for (int d : {0, 1, 28, 29, 30, 31, 32}) {
        char text[32];
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(y), m, d);
        ASSERT_NO_THROW(convert(civil(text)));
      }
    }
  }
}

}  // namespace
}  // namespace korvalen

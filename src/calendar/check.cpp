#include "calendar/check.hpp"

#include <string>
#include <string_view>

#include "calendar/arithmetic.hpp"
#include "calendar/kinds.hpp"
#include "calendar/texts.hpp"
#include "core/utf8.hpp"

namespace korvalen {

namespace {

constexpr std::string_view badDate = "התאריך לא תקין";

// One code point of UTF-8 and its length in bytes; a byte that starts no valid sequence counts
// as one code point of its own (so that counting and trimming never stop on bad bytes).
struct CodePoint {
  char32_t value;
  std::size_t length;
};

constexpr char32_t invalidCodePoint = 0xFFFD;

CodePoint decode(std::string_view s, std::size_t i) {
  char32_t value = 0;
  const std::size_t length = decodeUtf8(s, i, value);
  if (length == 0) return {invalidCodePoint, 1};
  return {value, length};
}

// Unicode white space.
bool isSpace(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string trimmed(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const CodePoint c = decode(s, begin);
    if (!isSpace(c.value)) break;
    begin += c.length;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // The last code point starts at most three continuation bytes back.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
      --start;
    }
    const CodePoint c = decode(s, start);
    if (start + c.length != end || !isSpace(c.value)) break;
    end = start;
  }
  return std::string(s.substr(begin, end - begin));
}

std::size_t codePoints(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); i += decode(s, i).length) ++count;
  return count;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// ^[0-9a-f]{8,32}$
bool isIdentifier(std::string_view s) {
  if (s.size() < 8 || s.size() > 32) return false;
  for (const char c : s) {
    if (!isDigit(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

}  // namespace

// ^\d{4}-\d{2}-\d{2}$ (ASCII digits only; nothing before or after).
bool isCivilDateShape(std::string_view s) {
  if (s.size() != 10) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? s[i] != '-' : !isDigit(s[i])) return false;
  }
  return true;
}

Status checkDate(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (year < minYear || year > maxYear || month < 1 || month > 13 || day < 1 || day > 30) {
    return fail(ErrorCode::invalidDate, std::string(badDate));
  }
  if (month == 13 && !isLeap(year)) {
    return fail(ErrorCode::invalidDate,
                "בשנת " + gematria(year) + " לא היה אדר ב' (היא לא שנה מעוברת). בחרו \"אדר\".");
  }
  if (daysInMonth(month, year) < day) {
    return fail(ErrorCode::invalidDate, "בשנת " + gematria(year) + " היו בחודש " +
                                            std::string(monthName(month, year)) + " רק 29 ימים.");
  }
  return {};
}

bool inStoredRange(const Person& person) {
  const std::int64_t y = person.Year, m = person.Month, d = person.Day;
  if (y < minYear || y > maxYear || m < 1 || m > 13 || d < 1 || d > 30) return false;
  if (m == 13 && !isLeap(y)) return false;
  return d <= daysInMonth(m, y);
}

Status trimAndValidate(Person& person) {
  person.Name = trimmed(person.Name);
  person.Note = trimmed(person.Note);
  if (person.Name.empty()) return fail(ErrorCode::invalidData, "כתבו שם");
  if (codePoints(person.Name) > 80 || codePoints(person.Note) > 300) {
    return std::unexpected(invalidData());
  }
  if (!isKind(person.Kind)) return std::unexpected(invalidData());
  if (!isIdentifier(person.ID)) return std::unexpected(invalidData());
  if (!person.Adar.empty() && person.Adar != "adar1" && person.Adar != "adar2") {
    return std::unexpected(invalidData());
  }
  if (!person.Greg.empty() && !isCivilDateShape(person.Greg)) {
    return std::unexpected(invalidData());
  }
  return checkDate(person.Year, person.Month, person.Day);
}

}  // namespace korvalen

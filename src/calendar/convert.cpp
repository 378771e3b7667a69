#include "calendar/convert.hpp"

#include <optional>
#include <string_view>

#include "calendar/arithmetic.hpp"
#include "calendar/check.hpp"
#include "calendar/texts.hpp"

namespace korvalen {

namespace {

Json errorReply(std::string_view message) {
  Json reply = Json::object();
  reply["error"] = message;
  return reply;
}

// Digits only, checked beforehand; at most four, so no overflow.
std::int64_t number(std::string_view digits) {
  std::int64_t n = 0;
  for (const char c : digits) n = n * 10 + (c - '0');
  return n;
}

// Civil years a typed date may have. Before 1800 a year is likely a slip (year 1 would be Hebrew
// 3761, written exactly like 5761), and 2239 ends the last full Hebrew year of the check (6000).
constexpr std::int64_t firstCivilYear = 1800, lastCivilYear = 2239;

// The day number of a typed civil date, when it has the right shape, lies in the years above and
// exists as written (no rolling over of months or days: 2025-02-30 is refused, not read as 2 March).
std::optional<std::int64_t> civilInput(std::string_view text) {
  if (!isCivilDateShape(text)) return std::nullopt;
  const std::int64_t year = number(text.substr(0, 4));
  const std::int64_t month = number(text.substr(5, 2));
  const std::int64_t day = number(text.substr(8, 2));
  if (year < firstCivilYear || year > lastCivilYear || month < 1 || month > 12 || day < 1 || day > civilMonthDays(year, month)) {
    return std::nullopt;
  }
  return civilDay(year, month, day);
}

// Keys in ascending byte order; greg only when the Hebrew date was given.
Json dateReply(const HDate& date, std::optional<std::int64_t> civil) {
  Json reply = Json::object();
  reply["day"] = date.day;
  if (civil) reply["greg"] = gregorian(*civil);
  reply["heb"] = date.String();
  reply["month"] = date.month;
  // A plain Adar (of a common year), for which a yahrzeit may choose Adar I or Adar II.
  reply["plainAdar"] = date.month == 12 && !isLeap(date.year);
  reply["year"] = date.year;
  return reply;
}

}  // namespace

std::optional<std::int64_t> typedCivilDay(std::string_view text) { return civilInput(text); }

Json convert(const Person& request) {
  if (request.Greg.empty()) {
    const HDate date{request.Year, request.Month, request.Day};
    if (auto ok = checkDate(date.year, date.month, date.day); !ok)
      return errorReply(ok.error().text);
    return dateReply(date, fixed(date.year, date.month, date.day));
  }
  const std::optional<std::int64_t> civil = civilInput(request.Greg);
  if (!civil) return errorReply("התאריך לא תקין");
  // After sunset the Hebrew date is already that of the next civil day.
  const HDate date = toHebrew(request.Sunset ? *civil + 1 : *civil);
  if (auto ok = checkDate(date.year, date.month, date.day); !ok) return errorReply(ok.error().text);
  return dateReply(date, std::nullopt);
}

}  // namespace korvalen

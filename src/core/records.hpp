#pragma once
// The two persisted records: one remembered date (Person) and the whole stored state (Settings).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen {

struct Person {
  std::string ID;    // 8 to 32 lowercase hex digits
  std::string Name;  // 1 to 80 code points, trimmed
  std::string Kind;  // "yahrzeit", "birthday", "wedding" or "other"
  std::int64_t Day = 0;
  std::int64_t Month = 0;  // 1 Nisan ... 12 Adar (Adar I), 13 Adar II
  std::int64_t Year = 0;
  std::string Greg;     // the civil date as typed, YYYY-MM-DD, or empty
  bool Sunset = false;  // with Greg: after sunset, so the Hebrew date is the next day's
  std::string Adar;     // "", "adar1" or "adar2"
  std::string Note;     // at most 300 code points, trimmed
  bool Girl = false;    // a birthday of a girl: her bat mitzvah is at 12, not 13
  bool operator==(const Person&) const = default;
};

// Lists keep the difference between absent (written as null) and empty (written as []).
struct Settings {
  bool Accepted = false;
  std::optional<std::vector<Person>> People;
  std::optional<std::vector<std::int64_t>> Days;
  std::int64_t Hour = 0;
  std::map<std::string, std::int64_t> Notified;  // reminder key -> Unix seconds of the mark
  // The family's place for sunset times, by code; absent: none. A code this version does not
  // know (a newer version's place) is kept as it is and counts as no place.
  std::optional<std::string> Place;
  // The candle notice on a yahrzeit's eve; absent: on.
  std::optional<bool> Candles;
  // No notices from candle lighting to nightfall of Shabbat and the festival days of rest;
  // written only when set.
  bool KeepShabbat = false;
  bool operator==(const Settings&) const = default;
};

// The reminder thresholds (days ahead) a user may choose.
inline constexpr std::array<std::int64_t, 7> allowedDays{0, 1, 2, 3, 7, 14, 30};
inline constexpr std::size_t maxPeople = 2000;

Settings defaultSettings();

// The stored people; an absent list reads as empty.
inline std::span<const Person> peopleOf(const Settings& s) {
  return s.People ? std::span<const Person>(*s.People) : std::span<const Person>();
}

// The family's place code, "" for none: the one accessor through which the rest of the program
// reads it (an unknown code is passed on, and findPlace counts it as none).
inline std::string_view placeOf(const Settings& s) {
  return s.Place ? std::string_view(*s.Place) : std::string_view();
}

// True when the hour, the number of days, the number of people and every day value are allowed.
bool valid(const Settings& s);

}  // namespace korvalen

#include "core/records.hpp"

#include <algorithm>

namespace korvalen {

Settings defaultSettings() {
  Settings s;
  s.People = std::vector<Person>{};
  s.Days = std::vector<std::int64_t>{7, 1, 0};
  s.Hour = 9;
  return s;
}

bool valid(const Settings& s) {
  if (s.Hour < 0 || s.Hour > 23) return false;
  const auto days = s.Days ? s.Days->size() : 0;
  if (days > allowedDays.size()) return false;
  if (s.People && s.People->size() > maxPeople) return false;
  if (s.Days)
    for (auto d : *s.Days)
      if (std::ranges::find(allowedDays, d) == allowedDays.end()) return false;
  return true;
}

}  // namespace korvalen

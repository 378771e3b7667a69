#pragma once
// Whether a tz zone name, as TZ or the /etc/localtime link gives it, is Israel's.
#include <string_view>

namespace korvalen::shell {

// Israel's zone under any of its tz names, also as a path into a zoneinfo folder.
inline bool isIsraelZoneName(std::string_view name) {
  for (const std::string_view israel : {"Asia/Jerusalem", "Asia/Tel_Aviv", "Israel"}) {
    if (name == israel) return true;
    if (name.size() > israel.size() && name.ends_with(israel) &&
        name[name.size() - israel.size() - 1] == '/' && name.find("zoneinfo/") != name.npos) {
      return true;
    }
  }
  return false;
}

}  // namespace korvalen::shell

#pragma once
// Names the cases of a table test after their `name` member, in the letters GoogleTest accepts.
#include <cctype>
#include <string>

namespace korvalen::testing {

struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string n = info.param.name;
    for (auto& ch : n)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
  }
};

}  // namespace korvalen::testing

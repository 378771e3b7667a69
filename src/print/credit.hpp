#pragma once
// The credit line printed at the foot of every calendar (page, Word and PDF alike).
#include <string>
#include <string_view>

namespace korvalen {

// The maker's web address that ends the credit line.
// The same address is the link of the pages' credit strip.
inline constexpr std::string_view makerAddress = "ormelin.example";

// "הלוח נוצר בחינם בתוכנה של "Ormelin" · " and the maker's address.
inline std::string creditText() {
  return std::string("הלוח נוצר בחינם בתוכנה של \"Ormelin\" · ") + std::string(makerAddress);
}

}  // namespace korvalen

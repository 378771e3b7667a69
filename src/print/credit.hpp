#pragma once
// The credit line printed at the foot of every calendar (page, Word and PDF alike).
#include <string>
#include <string_view>

namespace korvalen {

// The maker's web address that ends the credit line.
// The same address is the link of the pages' credit strip.
inline constexpr std::string_view makerAddress = "ormelin.example";

// The parts of the credit line: the Hebrew words, then the maker's name in quotes, a middle dot
// and the address. A writer that cannot isolate text by direction needs them apart.
inline constexpr std::string_view creditLead = "הלוח נוצר בחינם בתוכנה של ";
inline constexpr std::string_view makerName = "Ormelin";

// "הלוח נוצר בחינם בתוכנה של "Ormelin" · " and the maker's address.
inline std::string creditText() {
  return std::string(creditLead) + "\"" + std::string(makerName) + "\" · " +
         std::string(makerAddress);
}

}  // namespace korvalen

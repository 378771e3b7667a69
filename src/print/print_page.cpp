/*
 * Turns the /print query into a page. parseYear and splitKinds read the raw values, printList
 * builds the list, and render puts the list's JSON into the already filled template. A refused
 * query comes back as the list's error instead of a page.
 */
#include "print/print_page.hpp"

#include <charconv>

#include "core/compare.hpp"

namespace korvalen {

namespace {

constexpr std::string_view listPlaceholder = "__LIST__";

Result<std::string> render(std::string_view filledTemplate, const Result<PrintList>& list) {
  if (!list) return std::unexpected(list.error());
  std::string page(filledTemplate);
  // Only the first placeholder is replaced; a template without one comes back unchanged.
  if (const auto at = page.find(listPlaceholder); at != std::string::npos)
    page.replace(at, listPlaceholder.size(), listJSON(*list));
  return page;
}

}  // namespace

bool tokenMatches(std::string_view given, std::string_view token) {
  return constantTimeEqual(given, token);
}

std::int64_t parseYear(std::string_view y) {
  // from_chars takes no plus sign, so it is stripped here; "+-5" is refused instead of being read
  // as -5.
  if (!y.empty() && y.front() == '+') {
    y.remove_prefix(1);
    if (!y.empty() && y.front() == '-') return 0;
  }
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(y.data(), y.data() + y.size(), v, 10);
  // Any trailing character gives 0: "5785x" is 0, not 5785.
  if (ec != std::errc() || end != y.data() + y.size()) return 0;
  return v;
}

std::vector<std::string> splitKinds(std::string_view kinds) {
  std::vector<std::string> out;
  for (;;) {
    const auto comma = kinds.find(',');
    // substr with npos takes the rest, so "a,,b" gives "a", an empty entry, and "b".
    out.emplace_back(kinds.substr(0, comma));
    if (comma == std::string_view::npos) return out;
    kinds.remove_prefix(comma + 1);
  }
}

std::string listJSON(const PrintList& list) {
  std::string text = dumpCompact(toJson(list));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

Result<std::string> printPage(std::string_view filledTemplate, const std::vector<Person>& people,
                              std::int64_t today, std::string_view y, std::string_view kinds) {
  return render(filledTemplate, printList(people, today, parseYear(y), splitKinds(kinds)));
}

Result<std::string> printPage(std::string_view filledTemplate, const Engine& engine,
                              std::string_view y, std::string_view kinds) {
  return render(filledTemplate, printList(engine, parseYear(y), splitKinds(kinds)));
}

}  // namespace korvalen

#pragma once
// The printable calendar page: what the /print handler does between its host check and its
// reply. The template is filled once at start; each request completes it with its own list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/engine.hpp"
#include "core/error.hpp"
#include "core/records.hpp"
#include "print/print_list.hpp"

namespace korvalen {

// True when `given` is the access token: same length and every byte equal, compared in time
// that does not depend on where the first difference lies.
bool tokenMatches(std::string_view given, std::string_view token);

// The query's "y": a decimal integer with an optional sign; anything else (or nothing) is 0.
std::int64_t parseYear(std::string_view y);
// The query's "kinds" split at every comma; an empty value gives one empty entry.
std::vector<std::string> splitKinds(std::string_view kinds);

// The list as compact JSON that is safe inside a script element: < > & U+2028 U+2029 escaped,
// no trailing line feed.
std::string listJSON(const PrintList& list);

// The page for the query values "y" and "kinds" (empty when missing): the filled template with
// its first "__LIST__" replaced by the list, or the list's error.
Result<std::string> printPage(std::string_view filledTemplate, const std::vector<Person>& people,
                              std::int64_t today, std::string_view y, std::string_view kinds);
// The same on the engine's current settings and today.
Result<std::string> printPage(std::string_view filledTemplate, const Engine& engine,
                              std::string_view y, std::string_view kinds);

}  // namespace korvalen

#pragma once
// Where files saved for the user go, and under which names: the output folder inside the
// user's Documents folder, base names safe for any file system, and free numbered names.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/path_text.hpp"
#include "platform/platform.hpp"

namespace korvalen {

namespace fs = std::filesystem;

inline constexpr std::string_view defaultBaseName = "לוח תאריכים";

// The output folder for a Documents folder: its subfolder "Korvalen". Not created here.
fs::path outputDir(const fs::path& documents);
// The output folder of this user.
fs::path outputDir(const shell::Platform& platform);

// A base name safe for a file: white space trimmed, the characters < > : " / \ | ? * and
// control characters dropped, dots and spaces trimmed at both ends; "לוח תאריכים" when nothing
// is left.
std::string fileName(std::string_view text);

// The base name of the calendar of a Hebrew year: "לוח תאריכים " and the year's numeral without
// its double quote (5785 -> לוח תאריכים תשפה).
std::string calendarBaseName(std::int64_t year);
// The base name of a calendar file of `count` years from `year` on: both ends of its span
// (5786 and 10 -> לוח תאריכים תשפו-תשצה).
std::string calendarSpanBaseName(std::int64_t year, std::int64_t count);

// The first free name of base + extension, base (2) + extension ... base (999) + extension in
// folder; `isFree` says whether a path is free. None when all 999 are taken: an existing file is
// never handed out to be overwritten.
std::optional<fs::path> uniquePath(const fs::path& folder, std::string_view base,
                                   std::string_view extension,
                                   const std::function<bool(const fs::path&)>& isFree);

// Makes a new file under the first free name of that list: `create` must make the file only
// where nothing stands (create-new), so that a name taken meanwhile, also by another save running
// at the same moment, passes on to the next name. The path made, or none.
std::optional<fs::path> createUnique(const fs::path& folder, std::string_view base,
                                     std::string_view extension,
                                     const std::function<Status(const fs::path&)>& create);

// True only when the file system reports that nothing stands at this path (a link that leads
// nowhere, or a failed query, counts as taken).
bool nameIsFree(const fs::path& p);

}  // namespace korvalen

#pragma once
// The PDF export: the browser, started headless, prints the print page into a file. The
// browser writes to a ".part" file first; only a result of at least 1000 bytes takes the
// target's name.
#include <chrono>
#include <filesystem>
#include <string>

#include "core/error.hpp"
#include "platform/platform.hpp"

namespace korvalen {

// The browser's arguments after the program itself, in the order it is given them.
std::vector<std::string> pdfArguments(const shell::Platform& platform,
                                      const std::filesystem::path& profile,
                                      const std::filesystem::path& part,
                                      const std::string& address);

// Prints `address` to `target`. Its errors are internal reasons ("no browser", "no pdf",
// "timeout" ...), never shown: the caller shows the one PDF message. A browser that has not
// ended within `limit` is killed and its partial file left in place. Exports run one at a time
// (they share the browser's profile); the finished file replaces whatever holds `target`.
Status makePDF(const shell::Platform& platform, const std::string& address,
               const std::filesystem::path& target,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace korvalen

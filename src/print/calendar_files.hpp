#pragma once
// Saving the calendar of a year as a Word or PDF file, or the dates of ten years as a calendar
// file for a phone or computer calendar (iCalendar), in the output folder: the body of the
// calendar file calls, after their request has been read.
#include <chrono>
#include <string>
#include <string_view>

#include "store/engine.hpp"
#include "core/address.hpp"
#include "core/error.hpp"
#include "print/print_list.hpp"
#include "platform/platform.hpp"

namespace korvalen {

enum class CalendarFormat { docx, pdf, ics };

struct SavedFile {
  std::string name;  // the file name with its extension
  std::string path;  // the full path
};
Json toJson(const SavedFile& f);  // {"name", "path"}

// The one message for every failure of the PDF export.
std::string pdfFailureText();

// The address of the print page that the PDF export prints, on the host the service answers
// as: the key, the year and the kinds, each kind percent-encoded so that no entry can add to or
// cut the query.
std::string printAddress(std::string_view key, const printReq& req,
                         std::string_view host = expectedHost);

// Builds the list, refuses an empty one, creates the output folder and writes the file under a
// free name. Every error carries the sentence shown to the user. The iCalendar file holds the
// requested year and the nine after it, with the reminder thresholds and hour of the settings.
Result<SavedFile> saveCalendar(const Engine& engine, const shell::Platform& platform,
                               std::string_view key, const printReq& req, CalendarFormat format,
                               std::chrono::milliseconds pdfLimit = std::chrono::seconds(60),
                               std::string_view host = expectedHost);

}  // namespace korvalen

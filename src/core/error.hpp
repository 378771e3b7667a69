#pragma once
// Errors as values: every failure carries a code for the program to act on and the sentence
// shown to the user. The program branches on the code, never on the words.
#include <expected>
#include <string>

namespace korvalen {

// What kind of failure it is.
enum class ErrorCode {
  system,         // a call into the system or a library failed; the text is its reason, in English
  invalidData,    // data that cannot be read or does not pass a check
  invalidDate,    // a Hebrew date that does not exist or lies outside the calendar's range
  forbidden,      // something the page may not reach
  nothingChosen,  // nothing to put into a list or a file
  saveFailed,     // a file, a folder or a system setting could not be written
};

struct Error {
  std::string text;  // Hebrew, ready for the user (or an internal word never shown)
  ErrorCode code = ErrorCode::system;
  bool operator==(const Error&) const = default;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(ErrorCode code, std::string text) {
  return std::unexpected(Error{std::move(text), code});
}

// The one shared error for data that cannot be read or does not pass a check.
inline const Error& invalidData() {
  static const Error e{"הנתונים לא תקינים", ErrorCode::invalidData};
  return e;
}

}  // namespace korvalen

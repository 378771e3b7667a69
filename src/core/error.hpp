#pragma once
// Errors as values: every failure carries the sentence shown to the user.
#include <expected>
#include <string>

namespace korvalen {

struct Error {
  std::string text;  // Hebrew, ready for the user (or an internal word never shown)
  bool operator==(const Error&) const = default;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string text) {
  return std::unexpected(Error{std::move(text)});
}

// The one shared error for data that cannot be read or does not pass a check.
inline const Error& invalidData() {
  static const Error e{"הנתונים לא תקינים"};
  return e;
}

}  // namespace korvalen

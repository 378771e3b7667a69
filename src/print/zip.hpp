#pragma once
// An in-memory ZIP archive writer: deflated entries without modification times, as the Word
// package needs. No ZIP64: an archive past its 4 GiB or 65535-entry limits is refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace korvalen {

class ZipWriter {
 public:
  // Appends one entry, compressed with raw deflate; its DOS time and date stay zero.
  Status add(std::string_view name, std::string_view data);
  // The finished archive (entries, central directory, end record). Further calls fail.
  Result<std::string> finish();

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t packed = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
  };
  std::string out_;
  std::vector<Entry> entries_;
  bool finished_ = false;
};

// The error of a package that could not be written.
Error zipError();

}  // namespace korvalen

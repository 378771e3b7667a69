#pragma once
// Test helper: hands archive bytes to independent readers (Python's zipfile and XML parser, and
// unzip) and brings back what they saw.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/json.hpp"

namespace korvalen::test {

class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> n{0};
    path_ =
        std::filesystem::temp_directory_path() /
        ("korvalen-print-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" + std::to_string(n++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What package_read.py reports for the archive (mode "zip" or "docx"); the emblem part of a
// Word package is written to `emblemOut` when given.
inline Json readPackage(const std::string& bytes, const std::string& mode,
                        const std::filesystem::path& emblemOut = {}) {
  ScratchDir dir;
  const auto archive = dir.path() / "package.zip";
  const auto report = dir.path() / "report.json";
  writeFile(archive, bytes);
  const std::string command = "python3 '" KORVALEN_SOURCE_DIR "/tests/print/package_read.py' " +
                              mode + " '" + archive.string() + "' " +
                              (emblemOut.empty() ? "" : "'" + emblemOut.string() + "'") + " > '" +
                              report.string() + "'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "the Python reader refused the archive";
    return Json();
  }
  return Json::parse(readFile(report), nullptr, false);
}

// True when `unzip -t` finds the archive sound.
inline bool unzipTests(const std::string& bytes) {
  ScratchDir dir;
  const auto archive = dir.path() / "package.zip";
  writeFile(archive, bytes);
  const std::string command = "unzip -tq '" + archive.string() + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace korvalen::test

#pragma once
// Test helper: hands archive bytes to independent readers (Python's zipfile and XML parser, and
// unzip) and brings back what they saw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/json.hpp"
#include "support/fake_platform.hpp"

namespace korvalen::test {

// What package_read.py reports for the archive (mode "zip" or "docx"); the emblem part of a
// Word package is written to `emblemOut` when given.
inline Json readPackage(const std::string& bytes, const std::string& mode,
                        const std::filesystem::path& emblemOut = {}) {
  korvalen::testing::TempDir dir;
  const auto archive = dir.path() / "package.zip";
  const auto report = dir.path() / "report.json";
  korvalen::testing::writeFile(archive, bytes);
  const std::string command = "python3 '" KORVALEN_SOURCE_DIR "/tests/print/package_read.py' " +
                              mode + " '" + archive.string() + "' " +
                              (emblemOut.empty() ? "" : "'" + emblemOut.string() + "'") + " > '" +
                              report.string() + "'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "the Python reader refused the archive";
    return Json();
  }
  return Json::parse(korvalen::testing::readFile(report), nullptr, false);
}

// True when `unzip -t` finds the archive sound.
inline bool unzipTests(const std::string& bytes) {
  korvalen::testing::TempDir dir;
  const auto archive = dir.path() / "package.zip";
  korvalen::testing::writeFile(archive, bytes);
  const std::string command = "unzip -tq '" + archive.string() + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace korvalen::test

/*
 * Tests the port file. parsePort accepts only a decimal port in the form writePortFile writes.
 * readPortFile returns a port only from a small regular file at the path. writePortFile writes an
 * owner-only file through a temporary name, so links at either name are replaced rather than
 * followed. removePortFile deletes the file and treats a missing one as no failure.
 */
#include "store/port_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/case_name.hpp"
#include "support/fake_platform.hpp"

namespace korvalen {
namespace {

using testing::FakePlatform;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

// One parse case holds a name for the test, the file text, and the expected port or nullopt.
struct PortCase {
  const char* name;
  std::string text;
  std::optional<int> port;
};

class ParsePort : public ::testing::TestWithParam<PortCase> {};

TEST_P(ParsePort, TakesOnlyAPortAsTheFileWritesIt) {
  EXPECT_EQ(parsePort(GetParam().text), GetParam().port) << GetParam().name;
}

// Accepted text is 1 to 65535 in plain decimal with at most one trailing line feed. A sign, a
// leading zero, spaces, a carriage return, extra lines, an embedded NUL, hex and words are all
// refused. Values above 65535 are refused too, including 4294967297, which is 2^32 + 1 and would
// wrap to 1 in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsePort,
    ::testing::Values(PortCase{"written", "51234\n", 51234},
                      PortCase{"without line feed", "51234", 51234},
                      PortCase{"lowest", "1\n", 1}, PortCase{"highest", "65535\n", 65535},
                      PortCase{"empty", "", std::nullopt},
                      PortCase{"line feed alone", "\n", std::nullopt},
                      PortCase{"zero", "0\n", std::nullopt},
                      PortCase{"past the highest", "65536\n", std::nullopt},
                      PortCase{"five nines", "99999", std::nullopt},
                      PortCase{"six digits", "100000", std::nullopt},
                      PortCase{"overflow", "4294967297", std::nullopt},
                      PortCase{"negative", "-1", std::nullopt},
                      PortCase{"plus sign", "+8080", std::nullopt},
                      PortCase{"leading zero", "08080", std::nullopt},
                      PortCase{"leading space", " 8080", std::nullopt},
                      PortCase{"trailing space", "8080 ", std::nullopt},
                      PortCase{"two line feeds", "8080\n\n", std::nullopt},
                      PortCase{"carriage return", "8080\r\n", std::nullopt},
                      PortCase{"two ports", "8080\n8081\n", std::nullopt},
                      PortCase{"nul inside", std::string("80\0" "80", 5), std::nullopt},
                      PortCase{"hex", "0x1f90", std::nullopt},
                      PortCase{"words", "port=8080", std::nullopt}),
    korvalen::testing::CaseName());

// portFilePath gives the path under the fake platform's config folder before anything exists on
// disk.
struct PortFile : ::testing::Test {
  TempDir dir;
  FakePlatform platform{dir.path()};
  fs::path file = portFilePath(platform);
};

TEST_F(PortFile, LivesBesideTheSettingsFile) {
  EXPECT_EQ(file, dir.path() / "config" / "Korvalen" / "port");
}

// readPortFile reports every failure as nullopt rather than as an error.
TEST_F(PortFile, AnythingButASmallRegularFileWithAPortIsNoPort) {
  EXPECT_EQ(readPortFile(file), std::nullopt) << "missing";
  fs::create_directories(file.parent_path());
  writeFile(file, "garbage\n");
  EXPECT_EQ(readPortFile(file), std::nullopt);
  writeFile(file, "70000\n");
  EXPECT_EQ(readPortFile(file), std::nullopt) << "out of range";
  // A large file is not read: a port followed by a megabyte of spaces, or of digits.
  writeFile(file, "51234" + std::string(1 << 20, ' '));
  EXPECT_EQ(readPortFile(file), std::nullopt);
  writeFile(file, std::string(1 << 20, '7'));
  EXPECT_EQ(readPortFile(file), std::nullopt);
  // The file is exactly maxPortFileBytes long, six bytes of port and line feed plus the spaces.
  writeFile(file, "51234\n" + std::string(maxPortFileBytes - 6, ' '));
  EXPECT_EQ(readPortFile(file), std::nullopt) << "at the size limit, still not a port";
  writeFile(file, "51234\n");
  EXPECT_EQ(readPortFile(file), 51234);

  // Not a regular file: a folder, a pipe (which would block the start), a link to a good file.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(readPortFile(file), std::nullopt);
  fs::remove(file);
  // Makes a named pipe at the path with mode 0600.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(readPortFile(file), std::nullopt);
  fs::remove(file);
  writeFile(dir.path() / "elsewhere", "51234\n");
  // A link is refused even when its target holds a valid port.
  fs::create_symlink(dir.path() / "elsewhere", file);
  EXPECT_EQ(readPortFile(file), std::nullopt);
}

TEST_F(PortFile, IsWrittenOwnerOnlyAndThroughNoLink) {
  ASSERT_TRUE(writePortFile(platform, 51234));
  // The port is written as digits plus one line feed, the form parsePort accepts.
  EXPECT_EQ(readFile(file), "51234\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all)
      << "a settings folder made here is the owner's alone";
  EXPECT_EQ(readPortFile(file), 51234);

  // Links planted at the file's name and at its temporary name: replaced, never written through.
  const fs::path target = dir.path() / "target";
  writeFile(target, "untouched");
  fs::remove(file);
  fs::create_symlink(target, file);
  // The temporary name is the file name with ".tmp" appended.
  fs::path tmp = file;
  tmp += ".tmp";
  fs::create_symlink(target, tmp);
  ASSERT_TRUE(writePortFile(platform, 40001));
  EXPECT_EQ(readFile(target), "untouched");
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp)));
  EXPECT_EQ(readPortFile(file), 40001);

  removePortFile(platform);
  EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
  removePortFile(platform);  // a missing file is no failure
}

TEST_F(PortFile, AFailedWriteLeavesNoFileBehind) {
  // With writes failing, the write reports failure and nothing is left at the port file's path.
  platform.failWrites = true;
  EXPECT_FALSE(writePortFile(platform, 51234));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace korvalen

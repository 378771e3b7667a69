// What the window profile keeps of sites is removed before a run's first window, and nothing
// outside the profile is touched on the way: no link inside it or on the way to it is followed.
#include <gtest/gtest.h>

#include "platform/apps.hpp"
#include "support/fake_platform.hpp"

namespace korvalen {
namespace {

using testing::FakePlatform;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

struct WindowProfile : ::testing::Test {
  TempDir dir;
  FakePlatform platform{dir.path()};
  fs::path profile = shell::windowProfile(platform);
  fs::path own = profile / "Default";
  fs::path outside = dir.path() / "outside";

  void SetUp() override { writeFile(outside / "file", "outside"); }
};

TEST_F(WindowProfile, SiteDataAndCachesGoAndTheBrowsersSettingsStay) {
  for (const char* entry : {"Service Worker/Database/CURRENT", "Service Worker/ScriptCache/x",
                            "Cache/Cache_Data/f_000001", "Code Cache/js/index",
                            "Local Storage/leveldb/000003.log", "Session Storage/LOG",
                            "IndexedDB/http_127.0.0.1_47822.indexeddb.leveldb/LOG",
                            "Network/Cookies", "Cookies", "Sessions/Session_1", "GPUCache/data_0"})
    writeFile(own / entry, "x");
  writeFile(profile / "GrShaderCache" / "data_0", "x");
  writeFile(own / "Preferences", "{}");
  writeFile(profile / "Local State", "{}");

  shell::clearWindowProfile(platform);
  for (const char* gone : {"Service Worker", "Cache", "Code Cache", "Local Storage",
                           "Session Storage", "IndexedDB", "Network", "Cookies", "Sessions",
                           "GPUCache"})
    EXPECT_FALSE(fs::exists(own / gone)) << gone;
  EXPECT_FALSE(fs::exists(profile / "GrShaderCache"));
  EXPECT_EQ(readFile(own / "Preferences"), "{}");
  EXPECT_EQ(readFile(profile / "Local State"), "{}");
}

TEST_F(WindowProfile, LinksInsideAreRemovedThemselves) {
  // A link as a whole entry, and links deep inside an entry, to a folder and to a file outside.
  fs::create_directories(own / "Cache" / "Cache_Data");
  fs::create_directory_symlink(outside, own / "Service Worker");
  fs::create_directory_symlink(outside, own / "Cache" / "Cache_Data" / "folder");
  fs::create_symlink(outside / "file", own / "Cache" / "Cache_Data" / "file");
  fs::create_symlink(dir.path() / "missing", own / "Code Cache");

  shell::clearWindowProfile(platform);
  EXPECT_FALSE(fs::exists(fs::symlink_status(own / "Service Worker")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(own / "Cache")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(own / "Code Cache")));
  EXPECT_EQ(readFile(outside / "file"), "outside");
}

TEST_F(WindowProfile, ALinkOnTheWayToTheProfileIsNotFollowed) {
  // Each of the program's own folders on the way, in turn, as a link to a look-alike elsewhere.
  const fs::path data = shell::dataDir(platform);
  for (const fs::path& link : {data, profile, own}) {
    fs::remove_all(data);
    const fs::path lookalike = outside / "lookalike";
    fs::remove_all(lookalike);
    // The look-alike stands for the part of the path from the link on.
    const fs::path rest = fs::relative(own, link);
    writeFile(lookalike / rest / "Service Worker" / "x", "x");
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(lookalike, link);
    ASSERT_TRUE(fs::exists(own / "Service Worker" / "x")) << link;

    shell::clearWindowProfile(platform);
    EXPECT_TRUE(fs::exists(lookalike / rest / "Service Worker" / "x")) << link;
    fs::remove(link);
  }
}

TEST_F(WindowProfile, NoProfileIsNoFailureAndMakesNothing) {
  shell::clearWindowProfile(platform);
  EXPECT_FALSE(fs::exists(shell::dataDir(platform)));
}

}  // namespace
}  // namespace korvalen

// Existence questions, symbolic links and the paths they resolve to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "zrkeel/platform/foundation/NSFileManager.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/platform/foundation/NSURL.h"
#include "tests/support/ImageTesting.h"

namespace {

using zrkeel::testing::TemporaryDirectory;

TEST(NSFileManagerTest, ExistenceFollowsSymbolicLinks) {
  TemporaryDirectory folder;
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is looked up.
  std::ofstream(folder.file("file")) << "x";
  std::filesystem::create_directory(folder.file("dir"));
  std::filesystem::create_directory_symlink(folder.file("dir"), folder.file("dir-link"));
  // A symbolic link can be created without its target, which gives a link that exists while what
  // it points to does not.
  std::filesystem::create_symlink(folder.file("gone"), folder.file("dangling"));
  auto manager = NSFileManager::defaultManager();
  struct Case {
    const char* name;
    bool exists;
    bool isDirectory;
  };
  // The answer describes the target: a link to a directory counts as a directory, and a dangling
  // link counts as absent.
  const Case cases[] = {{"file", true, false}, {"dir", true, true}, {"dir-link", true, true},
                        {"dangling", false, false}, {"gone", false, false}};
  for (const Case& c : cases) {
    bool isDirectory = false;
    EXPECT_EQ(manager->fileExistsAtPath(folder.file(c.name), &isDirectory), c.exists) << c.name;
    EXPECT_EQ(isDirectory, c.isDirectory) << c.name;
  }
  EXPECT_FALSE(manager->fileExistsAtPath(""));
  EXPECT_EQ(manager, NSFileManager::defaultManager());
}

TEST(NSFileManagerTest, ResolvingSymlinksNeedsAnExistingItem) {
  TemporaryDirectory folder;
  std::filesystem::create_directory(folder.file("dir"));
  std::filesystem::create_directory_symlink(folder.file("dir"), folder.file("link"));
  // The temporary folder may itself lie behind a symbolic link, so the expected path has to be
  // resolved as well.
  const std::string real = std::filesystem::canonical(folder.file("dir")).string();
  EXPECT_EQ(NSString(folder.file("link")).stringByResolvingSymlinksInPath().UTF8String(), real);
  // Going up from the link's target leads back to the folder, so the second lookup of the link
  // ends at the same directory.
  EXPECT_EQ(NSString(folder.file("link/../link")).stringByResolvingSymlinksInPath().UTF8String(), real);
  // A path that cannot be resolved comes back unchanged.
  EXPECT_EQ(NSString(folder.file("none/x")).stringByResolvingSymlinksInPath().UTF8String(), folder.file("none/x"));
}

TEST(NSFileManagerTest, FileURLsAreAbsolute) {
  EXPECT_EQ(NSURL::fileURLWithPath("/tmp/x")->path(), "/tmp/x");
  // A relative path is completed with the current directory.
  EXPECT_EQ(NSURL::fileURLWithPath("x")->path(), (std::filesystem::current_path() / "x").string());
  EXPECT_EQ(NSURL::fileURLWithPath(""), nullptr);
}

}  // namespace

/*
 * Checks the vdir helpers: turning an item's UID into a file name, creating the item file, titling
 * a folder and deciding whether a folder is a calendar. The name cases are pure string work, while
 * the other tests each build their own TemporaryDirectory, so no state passes between them and
 * they can run in any order. createItemFile answers with an optional message, so an empty result
 * means success and a filled one a refusal.
 */
#include "platform/eventkit/detail/VdirCalendar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/calendar/CalendarTesting.h"
#include "tests/support/ImageTesting.h"

namespace {

using zrkeel::testing::readAll;
using zrkeel::platform::eventkit::createItemFile;
using zrkeel::platform::eventkit::isVdirCalendarFolder;
using zrkeel::platform::eventkit::itemFileName;
using zrkeel::platform::eventkit::vdirDisplayName;

TEST(VdirCalendar, ItemFileNamesStayInTheirFolder) {
  // A slash is escaped wherever it stands, a dot only at the start: in "../../etc/passwd" the
  // later ".." stays, because without a separator beside it it is just part of one name. Escaping
  // goes byte by byte, so "ü" becomes two escapes.
  struct Case {
    std::string uid;
    std::string name;
  } cases[] = {
      {"0c6f6a52-1d9b@example.com", "0c6f6a52-1d9b@example.com.ics"},
      {"a+b_c.d", "a+b_c.d.ics"},
      {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd.ics"},
      {"a/b", "a%2Fb.ics"},
      {".hidden", "%2Ehidden.ics"},
      {"with space", "with%20space.ics"},
      {"ü", "%C3%BC.ics"},
  };
  for (const auto& c : cases) EXPECT_EQ(itemFileName(c.uid), c.name) << c.uid;
  // Empty and long UIDs are hashed into a name of fixed length.
  for (const std::string& uid : {std::string(), std::string(300, 'x'), std::string(100, '/')}) {
    std::string name = itemFileName(uid);
    // 64 characters of hash and the four of ".ics".
    EXPECT_EQ(name.size(), 64u + 4u) << uid;
    EXPECT_EQ(name.find('/'), std::string::npos);
  }
  // These UIDs differ only in length, so cutting a long one to a common prefix would give both the
  // same name.
  EXPECT_NE(itemFileName(std::string(300, 'x')), itemFileName(std::string(301, 'x')));
}

TEST(VdirCalendar, CreatesAnItemWholeAndNeverOverAnother) {
  zrkeel::testing::TemporaryDirectory dir;
  std::string folder = dir.file("cal");
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(createItemFile(folder, "a.ics", "first"));
  EXPECT_EQ(readAll(folder + "/a.ics"), "first");
  auto refused = createItemFile(folder, "a.ics", "second");
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("could not be created"), std::string::npos) << *refused;
  EXPECT_EQ(readAll(folder + "/a.ics"), "first");
  EXPECT_TRUE(createItemFile(folder, "../b.ics", "x"));
  EXPECT_TRUE(createItemFile(dir.file("missing"), "c.ics", "x"));
  // No temporary file is left behind, whether the creation worked or not.
  std::size_t entries = 0;
  // directory_iterator also lists dot files, so a hidden temporary file would be counted here.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "a.ics");
  }
  EXPECT_EQ(entries, 1u);
}

TEST(VdirCalendar, TitlesFromTheDisplaynameFileElseTheFolderName) {
  zrkeel::testing::TemporaryDirectory dir;
  struct Case {
    const char* folder;
    const char* displayname;  // null: no file
    const char* title;
  } cases[] = {
      {"personal", "Personal\n", "Personal"},
      {"work", "  Work & Travel  \r\nsecond line", "Work & Travel"},
      {"blank", " \n", "blank"},
      {"none", nullptr, "none"},
      {"binary", "\xff\xfe", "binary"},
  };
  for (const auto& c : cases) {
    std::string folder = dir.file(c.folder);
    std::filesystem::create_directories(folder);
    // Binary mode writes the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before the title is read.
    if (c.displayname) std::ofstream(folder + "/displayname", std::ios::binary) << c.displayname;
    EXPECT_EQ(vdirDisplayName(folder), c.title) << c.folder;
  }
}

TEST(VdirCalendar, FoldersOfOtherFilesAreNotCalendars) {
  zrkeel::testing::TemporaryDirectory dir;
  auto make = [&](const std::string& folder, const std::string& file) {
    std::filesystem::create_directories(dir.file(folder));
    if (!file.empty()) std::ofstream(dir.file(folder + "/" + file)) << "x";
    return dir.file(folder);
  };
  EXPECT_TRUE(isVdirCalendarFolder(make("items", "a.ics")));
  EXPECT_TRUE(isVdirCalendarFolder(make("upper", "A.ICS")));
  EXPECT_TRUE(isVdirCalendarFolder(make("named", "displayname")));
  EXPECT_TRUE(isVdirCalendarFolder(make("empty", "")));
  EXPECT_TRUE(isVdirCalendarFolder(make("fresh", ".a.ics.tmp")));  // only a writer's temporary file
  EXPECT_FALSE(isVdirCalendarFolder(make("photos", "holiday.jpg")));
  // The path is passed without make, which would have created the folder.
  EXPECT_FALSE(isVdirCalendarFolder(dir.file("missing")));
}

}  // namespace

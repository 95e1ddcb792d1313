// Which of the store's vdir calendars vdirsyncer keeps in step with another storage,
// read from vdirsyncer's own configuration and status as vdirsyncer itself writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/calendar/CalendarTesting.h"
#include "tests/support/ToolRunner.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"

namespace {

using zrkeel::testing::CalendarEnvironment;
using zrkeel::testing::runPeer;

std::shared_ptr<EKCalendar> titled(EKEventStore& store, const std::string& title) {
  for (const auto& c : store.calendarsForEntityType(EKEntityTypeEvent)) {
    if (c->title() == title) return c;
  }
  ADD_FAILURE() << "no calendar " << title;
  return nullptr;
}

std::string sourceOf(EKEventStore& store, const std::string& title) {
  auto calendar = titled(store, title);
  auto source = calendar ? calendar->source() : nullptr;
  if (!source) return "none";
  return source->title() + (source->sourceType() == EKSourceTypeCalDAV ? " (CalDAV)" : " (local)");
}

class VdirsyncerPairs : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    home_ = home ? home : "";
    setenv("HOME", env_.file("home").c_str(), 1);
    unsetenv("VDIRSYNCER_CONFIG");
    std::filesystem::create_directories(env_.file("home"));
    std::filesystem::create_directories(env_.config + "/vdirsyncer");
    peer_ = {"HOME=" + env_.file("home"), "XDG_CONFIG_HOME=" + env_.config, "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  }
  void TearDown() override {
    setenv("HOME", home_.c_str(), 1);
    unsetenv("VDIRSYNCER_CONFIG");
  }

  // A pair of the store's folder and another folder, each calendar a collection, under
  // a status folder given relative to the configuration, as vdirsyncer allows.
  std::string mirrorConfig(const std::string& extra = "") {
    return "[general]\nstatus_path = \"status/\"\n\n[pair mirror]\na = \"store\"\nb = \"elsewhere\"\n"
           "collections = [\"from a\", \"from b\"]\n" + extra + "\n[storage store]\ntype = \"filesystem\"\n"
           "path = \"~/../calendars/\"\nfileext = \".ics\"\n\n[storage elsewhere]\ntype = \"filesystem\"\npath = \"" +
           env_.file("elsewhere") + "/\"\nfileext = \".ics\"\n";
  }

  zrkeel::testing::ToolResult vdirsyncer(const std::string& command) {
    return runPeer({"vdirsyncer", command}, peer_, "y\ny\ny\ny\n");
  }

  CalendarEnvironment env_;
  std::string home_;
  std::vector<std::string> peer_;
};

TEST_F(VdirsyncerPairs, TheCollectionsDiscoverSavedAreSyncedAndTheRestLocal) {
  std::filesystem::create_directories(env_.file("elsewhere/work"));
  std::filesystem::create_directories(env_.calendars + "/home");
  std::filesystem::create_directories(env_.calendars + "/.hidden");
  env_.writeCalendar("Single.ics", "Single", "");
  std::ofstream(env_.config + "/vdirsyncer/config") << mirrorConfig();
  auto found = vdirsyncer("discover");
  ASSERT_EQ(found.status, 0) << found.out << found.err;
  ASSERT_TRUE(std::filesystem::exists(env_.calendars + "/work"));  // made by discover
  // A calendar the store has but discover has not seen yet is the store's alone.
  std::filesystem::create_directories(env_.calendars + "/later");

  auto store = std::make_shared<EKEventStore>();
  EXPECT_EQ(sourceOf(*store, "work"), "vdirsyncer pair mirror (local)");
  EXPECT_EQ(sourceOf(*store, "home"), "vdirsyncer pair mirror (local)");
  EXPECT_EQ(sourceOf(*store, "later"), "On this computer (local)");
  EXPECT_EQ(sourceOf(*store, "Single"), "On this computer (local)");
}

TEST_F(VdirsyncerPairs, AConfigurationVdirsyncerRefusesKeepsNothing) {
  std::filesystem::create_directories(env_.file("elsewhere/work"));
  std::ofstream(env_.config + "/vdirsyncer/config") << mirrorConfig();
  ASSERT_EQ(vdirsyncer("discover").status, 0);
  auto store = std::make_shared<EKEventStore>();
  ASSERT_EQ(sourceOf(*store, "work"), "vdirsyncer pair mirror (local)");
  // A comment after a value, as a pasted example might have one: vdirsyncer reads each
  // value as JSON and stops at the first that is none.
  std::string config = mirrorConfig();
  for (const std::string& broken :
       {mirrorConfig("metadata = [\"displayname\"]   # the titles\n"),
        config.replace(config.find("\"status/\""), 10, "\"status/\"  # here")}) {
    std::ofstream(env_.config + "/vdirsyncer/config") << broken;
    EXPECT_NE(vdirsyncer("sync").status, 0) << broken;
    EXPECT_EQ(sourceOf(*store, "work"), "On this computer (local)") << broken;
  }
}

// A pair of one collection (collections = null) keeps the storage's own folder; the
// configuration VDIRSYNCER_CONFIG names comes first; the other side's type decides
// whether it is a server.
TEST_F(VdirsyncerPairs, APairOfOneCollectionKeepsItsFolderAndAServerMakesItCalDAV) {
  std::filesystem::create_directories(env_.calendars + "/team");
  std::ofstream(env_.file("named.conf"))
      << "[general]\nstatus_path = \"" << env_.file("status") << "\"\n\n[pair team]\na = \"store\"\nb = \"server\"\n"
      << "collections = null\n\n[storage store]\ntype = \"filesystem\"\npath = \"" << env_.calendars
      << "/team\"\nfileext = \".ics\"\n\n[storage server]\ntype = \"caldav\"\nurl = \"http://127.0.0.1:9/team/\"\n"
      << "username = \"u\"\npassword = \"p\"\n";
  std::ofstream(env_.config + "/vdirsyncer/config") << mirrorConfig();
  setenv("VDIRSYNCER_CONFIG", env_.file("named.conf").c_str(), 1);
  auto store = std::make_shared<EKEventStore>();
  EXPECT_EQ(sourceOf(*store, "team"), "vdirsyncer pair team (CalDAV)");
}

// New events go to a calendar vdirsyncer carries to a server before the store's own
// calendars, unless the setting names one.
TEST_F(VdirsyncerPairs, TheDefaultCalendarIsOneASyncToolCarriesToTheServer) {
  env_.writeCalendar("Calendar.ics", "Calendar", "");
  std::filesystem::create_directories(env_.calendars + "/local");
  std::filesystem::create_directories(env_.calendars + "/personal");
  auto store = std::make_shared<EKEventStore>();
  EXPECT_EQ(store->defaultCalendarForNewEvents()->title(), "Calendar");
  // What vdirsyncer discover saves for a pair of the store's folder and a server.
  std::filesystem::create_directories(env_.file("home/status"));
  std::ofstream(env_.file("home/status/account.collections"))
      << "{\"collections\": [[\"personal\", [{\"path\": \"" << env_.calendars
      << "/personal\", \"collection\": \"personal\"}, {\"url\": \"http://127.0.0.1:9/u/personal/\", "
         "\"collection\": \"personal\"}]]], \"cache_key\": \"x\"}";
  std::ofstream(env_.config + "/vdirsyncer/config")
      << "[general]\nstatus_path = \"~/status/\"\n\n[pair account]\na = \"local\"\nb = \"remote\"\n"
      << "collections = [\"from a\", \"from b\"]\n\n[storage local]\ntype = \"filesystem\"\npath = \""
      << env_.calendars << "\"\nfileext = \".ics\"\n\n[storage remote]\ntype = \"caldav\"\n"
      << "url = \"http://127.0.0.1:9/\"\nusername = \"u\"\npassword = \"p\"\n";
  EXPECT_EQ(sourceOf(*store, "personal"), "vdirsyncer pair account (CalDAV)");
  EXPECT_EQ(store->defaultCalendarForNewEvents()->title(), "personal");
  std::filesystem::create_directories(env_.config + "/zrkeel");
  std::ofstream(env_.config + "/zrkeel/calendar.conf") << "[Calendars]\nDefaultCalendar=local\n";
  EXPECT_EQ(store->defaultCalendarForNewEvents()->title(), "local");
}

}  // namespace

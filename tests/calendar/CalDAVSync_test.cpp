// A CalDAV server's calendar synced into the store's folder by vdirsyncer: events travel
// both ways, and conflicts end as the sync tool's rule says, readable on both sides.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/calendar/CalendarPeerTesting.h"
#include "zrkeel/platform/foundation/NSNotificationCenter.h"
#include "tests/support/RadicaleServer.h"
#include "tests/support/ToolRunner.h"

namespace {

using namespace zrkeel::testing;

std::string serverItem(const std::string& uid, const std::string& title) {
  return calendarText("", itemEvent(uid, ":20260302T090000Z", title));
}

// The titles of the events of an iCalendar text; empty when it does not parse.
std::vector<std::string> titlesIn(const std::string& text) {
  std::vector<std::string> titles;
  icalcomponent* root = icalparser_parse_string(text.c_str());
  if (!root) return titles;
  for (icalcomponent* e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
    titles.push_back(icalcomponent_get_summary(e) ? icalcomponent_get_summary(e) : "");
  }
  icalcomponent_free(root);
  std::sort(titles.begin(), titles.end());
  return titles;
}

class CalDAVSync : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<RadicaleServer>(env_.file("radicale"));
    ASSERT_TRUE(server_->running()) << server_->error();
    collection_ = server_->baseURL() + "/alice/cal/";
    auto made = curl({"-X", "MKCALENDAR", collection_, "-o", "/dev/null", "-w", "%{http_code}"});
    ASSERT_EQ(made.out, "201") << made.err;
    local_ = env_.calendars + "/personal";
    std::filesystem::create_directories(local_);
    std::ofstream(local_ + "/displayname") << "Personal\n";
    env_.setDefaultCalendar("Personal");
    configure("a wins");
    policy_ = std::make_shared<FakePolicy>(EKAuthorizationStatusAuthorized);
    EKAuthorizationPolicy::setCurrentPolicy(policy_);
    kit_ = ZREventKit::initWithToken();
    ASSERT_TRUE(kit_);
  }

  // The pair between the store's folder and the server's collection; no password is
  // needed by the server, the sync tool wants one all the same.
  void configure(const std::string& conflictRule) {
    std::filesystem::create_directories(env_.file("vdirsyncer-status"));
    std::ofstream(env_.file("vdirsyncer.conf"))
        << "[general]\nstatus_path = \"" << env_.file("vdirsyncer-status") << "/\"\n\n"
        << "[pair cal]\na = \"store\"\nb = \"server\"\ncollections = null\nconflict_resolution = \"" << conflictRule
        << "\"\n\n[storage store]\ntype = \"filesystem\"\npath = \"" << local_ << "/\"\nfileext = \".ics\"\n\n"
        << "[storage server]\ntype = \"caldav\"\nurl = \"" << collection_
        << "\"\nusername = \"alice\"\npassword = \"unused\"\n";
    auto discovered = vdirsyncer("discover");
    ASSERT_EQ(discovered.status, 0) << discovered.err;
  }

  ToolResult vdirsyncer(const std::string& command) {
    return runPeer({"vdirsyncer", "-c", env_.file("vdirsyncer.conf"), command}, env_.peer, "y\n");
  }
  ToolResult curl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"curl", "-sS", "--max-time", "20", "-u", "alice:unused"});
    return runPeer(arguments, env_.peer);
  }
  void put(const std::string& name, const std::string& text) {
    std::ofstream(env_.file(name), std::ios::binary) << text;
    auto r = curl({"-T", env_.file(name), "-H", "Content-Type: text/calendar; charset=utf-8", collection_ + name,
                   "-o", "/dev/null", "-w", "%{http_code}"});
    ASSERT_TRUE(r.out == "201" || r.out == "204") << r.out << r.err;
  }
  void sync() {
    auto r = vdirsyncer("sync");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  std::vector<std::string> serverTitles() { return titlesIn(curl({collection_}).out); }

  PeerEnvironment env_;
  std::unique_ptr<RadicaleServer> server_;
  std::string collection_, local_;
  std::shared_ptr<FakePolicy> policy_;
  std::shared_ptr<ZREventKit> kit_;
};

TEST_F(CalDAVSync, AnEventAddedThroughTheLibraryReachesTheServer) {
  kit_->addEventToCalendar("Added m9-9-9", utc("2026-03-07T09:00Z"), utc("2026-03-07T10:00Z"), std::nullopt);
  EXPECT_EQ(serverTitles(), std::vector<std::string>{});
  sync();
  EXPECT_EQ(serverTitles(), std::vector<std::string>{"Added m9-9-9"});
}

TEST_F(CalDAVSync, AnEventPutOnTheServerArrivesIsFoundAndAnnouncedOnce) {
  put("server-1.ics", serverItem("server-1", "From the server m1-2-3"));
  std::atomic<int> changes{0};
  int observer = 0;
  NSNotificationCenter::defaultCenter().addObserver(
      &observer, [&](const std::shared_ptr<NSNotification>&) { ++changes; }, ZREventStoreChanged(), nullptr);
  sync();
  EXPECT_TRUE(waitUntil([&] { return changes >= 1; }));
  drainFolderWatches();
  EXPECT_EQ(changes, 1);
  NSNotificationCenter::defaultCenter().removeObserver(&observer);
  EXPECT_EQ(meetingLines(*kit_, "2026-03-01T00:00Z", "2026-04-01T00:00Z"),
            std::vector<std::string>{"2026-03-02 09:00 From the server m1-2-3"});
}

TEST_F(CalDAVSync, AConflictEndsAsTheSyncRuleSaysAndStaysReadable) {
  struct Case {
    const char* rule;
    const char* winner;
  } cases[] = {{"a wins", "Edited in the store m1-2-3"}, {"b wins", "Edited on the server m1-2-3"}};
  int round = 0;
  std::vector<std::string> found;  // every round's winner stays
  for (const auto& c : cases) {
    configure(c.rule);
    std::string uid = "shared-" + std::to_string(round++);
    put(uid + ".ics", serverItem(uid, "Before m1-2-3"));
    sync();
    ASSERT_TRUE(std::filesystem::exists(local_ + "/" + uid + ".ics")) << c.rule;
    put(uid + ".ics", serverItem(uid, "Edited on the server m1-2-3"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later modification time
    writeItem(local_, uid + ".ics", itemEvent(uid, ":20260302T090000Z", "Edited in the store m1-2-3"));
    sync();
    EXPECT_EQ(titlesIn(readAll(local_ + "/" + uid + ".ics")), std::vector<std::string>{c.winner}) << c.rule;
    found.push_back(std::string("2026-03-02 09:00 ") + c.winner);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(meetingLines(*kit_, "2026-03-01T00:00Z", "2026-04-01T00:00Z"), found) << c.rule;
    EXPECT_EQ(titlesIn(curl({collection_ + uid + ".ics"}).out), std::vector<std::string>{c.winner}) << c.rule;
  }
}

// The text of the README's first fenced block of that kind after the heading; empty
// when there is none.
std::string readmeBlock(const std::string& heading, const std::string& kind, int skip = 0) {
  std::string readme = readAll(ZRKEEL_README);
  std::size_t at = readme.find("\n" + heading + "\n");
  if (at == std::string::npos) return {};
  for (int i = 0; i <= skip; ++i) {
    at = readme.find("\n```" + kind + "\n", at + 1);
    if (at == std::string::npos) return {};
  }
  at = readme.find('\n', at + 1) + 1;
  return readme.substr(at, readme.find("\n```\n", at) - at + 1);
}

// The README's sync section pasted by a newcomer who has already tried the calendar
// section's first add (so the store holds a single-file calendar): its configuration,
// with this server's account in its last three lines, and its commands, run by a shell
// as written, answering discover's questions. The tool's event must reach the server,
// and calendar list must say which calendar is synced and that it is the default.
TEST(CalDAVReadme, TheSyncSectionRunsAsWrittenAndTheToolsEventReachesTheServer) {
  ASSERT_FALSE(toolPath().empty()) << "ZRKEEL_TOOL is not set";
  TemporaryDirectory root;
  std::string home = root.file("home");
  std::filesystem::create_directories(home + "/.config/vdirsyncer");
  std::filesystem::create_directories(root.file("runtime"));
  for (const char* name : {"ZRKEEL_CALENDAR_DIR", "ZRKEEL_CALENDAR_SOURCES", "VDIRSYNCER_CONFIG",
                           "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_DIRS"}) {
    unsetenv(name);
  }
  std::string tools = toolPath().substr(0, toolPath().find_last_of('/'));
  const std::vector<std::string> shell = {
      "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
      "XDG_RUNTIME_DIR=" + root.file("runtime"), "TZ=UTC", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
      "PATH=" + tools + ":" + std::getenv("PATH")};
  std::string answers;
  for (int i = 0; i < 20; ++i) answers += "y\n";
  auto run = [&](const std::string& script) { return runPeer({"/bin/sh", "-e", "-c", script}, shell, answers); };

  RadicaleServer server(root.file("radicale"));
  ASSERT_TRUE(server.running()) << server.error();
  auto curl = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"curl", "-sS", "--max-time", "20", "-u", "alice:unused"});
    return runPeer(arguments, shell);
  };
  std::string personal = server.baseURL() + "/alice/personal/";
  ASSERT_EQ(curl({"-X", "MKCALENDAR", personal, "-o", "/dev/null", "-w", "%{http_code}"}).out, "201");
  ASSERT_EQ(curl({"-X", "PROPPATCH", personal, "-H", "Content-Type: application/xml", "--data",
                  "<?xml version=\"1.0\"?><D:propertyupdate xmlns:D=\"DAV:\"><D:set><D:prop>"
                  "<D:displayname>Personal</D:displayname></D:prop></D:set></D:propertyupdate>",
                  "-o", "/dev/null", "-w", "%{http_code}"})
                .out,
            "207");

  // The calendar section first: its first add makes Calendar.ics.
  std::string calendarSection = readmeBlock("## The calendar", "sh", 1);
  std::size_t add = calendarSection.find("zrkeel calendar add");
  ASSERT_NE(add, std::string::npos) << calendarSection;
  auto first = run(calendarSection.substr(add, calendarSection.find('\n', add) - add));
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(std::filesystem::exists(home + "/.local/share/zrkeel/calendars/Calendar.ics"));

  // The configuration as written, but for the account's three lines.
  std::string config = readmeBlock("### Calendars on a CalDAV server, through vdirsyncer", "ini");
  std::size_t account = config.find("url = ");
  ASSERT_NE(account, std::string::npos) << config;
  ASSERT_EQ(config.find("\n[", account), std::string::npos) << "the account's lines are not the last";
  config = config.substr(0, account) + "url = \"" + server.baseURL() +
           "/\"\nusername = \"alice\"\npassword = \"unused\"\n";
  std::ofstream(home + "/.config/vdirsyncer/config") << config;

  std::string commands = readmeBlock("### Calendars on a CalDAV server, through vdirsyncer", "sh");
  auto ran = run(commands);
  ASSERT_EQ(ran.status, 0) << commands << ran.out << ran.err;
  std::size_t title = commands.find("--title \"");
  ASSERT_NE(title, std::string::npos) << commands;
  std::string added = commands.substr(title + 9, commands.find('"', title + 9) - title - 9);
  EXPECT_EQ(titlesIn(curl({personal}).out), std::vector<std::string>{added});

  // calendar list, as the section's commands printed it: the synced calendar under the
  // server's title is the default; the single file stays the store's own.
  std::string calendars = home + "/.local/share/zrkeel/calendars";
  EXPECT_NE(ran.out.find("Personal\tvdir\t" + calendars + "/personal\tsaves\tsynced by vdirsyncer pair account\t"
                         "default\n"),
            std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("Calendar\tfile\t" + calendars + "/Calendar.ics\tsaves\tlocal\n"), std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("added: " + added + ", "), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("to calendar Personal (" + calendars + "/personal)"), std::string::npos) << ran.out;
}

}  // namespace

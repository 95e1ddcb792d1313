// EDS calendars' objects as entries of the store's own index, read and expanded by the
// same steps as calendar files. The objects are made as EDS's views hand them to the
// EDS module, which gives the index their libical components and EDS's own spelling
// of their RECURRENCE-ID.
#include <gtest/gtest.h>
#include <libecal/libecal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/eventkit/detail/EdsEvents.h"
#include "platform/eventkit/detail/CalendarTime.h"

namespace {

using namespace zrkeel::platform::eventkit;

// Parses iCalendar text with libical-glib, puts it into an EdsEvents index and checks the entries
// and occurrences that come back. component() parses the text and owns the result, objectOf()
// makes of it the object that put() takes, and occurrences() runs files() through expandEvent()
// into sorted UTC lines that a test compares as a whole. The fixture keeps one index for one
// calendar, and a test that needs a fresh index per pass makes its own. An EdsObject carries a
// native pointer borrowed from its Component, so the Component has to live at least until put()
// returns.
struct ComponentUnref {
  void operator()(ICalComponent* c) const { g_object_unref(c); }
};
using Component = std::unique_ptr<ICalComponent, ComponentUnref>;

Component component(const std::string& text) {
  Component c(i_cal_component_new_from_string(text.c_str()));
  EXPECT_TRUE(c) << text;
  return c;
}

// The wrapper goes on owning the native component, so the result must not be freed and is dangling
// once c is gone.
icalcomponent* nativeOf(const Component& c) {
  return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(c.get())));
}

// EDS returns a newly allocated string, or null for a component without RECURRENCE-ID, which
// becomes the empty string here. For kMoved it is 20260324T100000, the spelling the removal test
// passes to remove().
EdsObject objectOf(const Component& c) {
  gchar* rid = e_cal_util_component_get_recurid_as_string(c.get());
  EdsObject object{nativeOf(c), rid ? rid : "", e_cal_util_component_has_recurrences(c.get()) != FALSE};
  g_free(rid);
  return object;
}

// The closing line is appended directly, so lines must end in CRLF itself.
std::string vevent(const std::string& uid, const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

// Reads to the minute and takes the text as UTC; there is no zone suffix to parse.
std::int64_t at(const char* iso) {
  CivilTime t;
  std::sscanf(iso, "%4d-%2d-%2dT%2d:%2d", &t.year, &t.month, &t.day, &t.hour, &t.minute);
  return unixFromCivil(t);
}

// Each occurrence of the period as "YYYY-MM-DD HH:MM title", UTC, in start order.
std::vector<std::string> occurrences(const EdsEvents& events, const char* from, const char* to) {
  std::vector<std::pair<std::int64_t, std::string>> found;
  for (const auto& file : *events.files()) {
    for (const StoredEvent& e : file->events) {
      // The title comes from the details handed to the callback, not from e, so a moved instance
      // shows its own title.
      expandEvent(e, at(from), at(to), [&](std::int64_t start, std::int64_t, const auto& details) {
        found.emplace_back(start, details->title.value_or(""));
      });
    }
  }
  // Pairs compare by start and then by title, which gives occurrences at the same time a fixed
  // order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> lines;
  for (const auto& [start, title] : found) {
    CivilTime t = civilFromUnix(start);
    char text[64];
    // The date, time and trailing space take 17 characters; the title is appended as a string, so
    // its length does not depend on the buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d ", t.year, t.month, t.day, t.hour, t.minute);
    lines.push_back(text + title);
  }
  return lines;
}

class EdsEventsTest : public ::testing::Test {
 protected:
  // A text that does not parse has already been recorded as a failure by component(), so this just
  // stops before a null component is used.
  void put(const std::string& text) {
    Component c = component(text);
    if (!c) return;
    const EdsObject object = objectOf(c);
    events_.put(&object, 1);
  }
  // Must stay declared before events_, whose initializer reads it.
  std::shared_ptr<EKCalendar> calendar_ = std::make_shared<EKCalendar>("Work", "source-uid", EKCalendarLayoutEds);
  EdsEvents events_{calendar_};
};

// 10:00 in Berlin on March 23 to 26 is 09:00 UTC: the series ends before the clocks change on
// March 29.
const std::string kSeries = vevent("standup",
                                   "DTSTART;TZID=Europe/Berlin:20260323T100000\r\n"
                                   "DTEND;TZID=Europe/Berlin:20260323T103000\r\n"
                                   "RRULE:FREQ=DAILY;COUNT=4\r\nSUMMARY:Standup m1-2-3\r\n");
// Shares the UID of kSeries and names its March 24 occurrence. It moves to 15:00 on March 27,
// which is 14:00 UTC and a day the series does not reach by itself.
const std::string kMoved = vevent("standup",
                                  "RECURRENCE-ID;TZID=Europe/Berlin:20260324T100000\r\n"
                                  "DTSTART;TZID=Europe/Berlin:20260327T150000\r\n"
                                  "DTEND;TZID=Europe/Berlin:20260327T153000\r\nSUMMARY:Standup moved\r\n");

TEST_F(EdsEventsTest, ASingleEventIsOneEntryOfItsCalendar) {
  put(vevent("lunch", "DTSTART:20260325T120000Z\r\nDTEND:20260325T130000Z\r\nSUMMARY:Lunch\r\nLOCATION:m4-5-6\r\n"));
  ASSERT_EQ(events_.size(), 1u);
  auto files = events_.files();
  ASSERT_EQ(files->size(), 1u);
  const StoredEvent& e = files->front()->events.at(0);
  EXPECT_EQ(e.details->calendar, calendar_);
  EXPECT_EQ(e.details->identifier, "lunch");
  EXPECT_EQ(e.details->location, "m4-5-6");
  EXPECT_EQ(e.start, at("2026-03-25T12:00"));
  EXPECT_EQ(e.end, at("2026-03-25T13:00"));
  EXPECT_EQ(events_.files(), files) << "the same list until something changes";
  // The same UID replaces the entry: one occurrence is left at 12:30, and none at 12:00.
  put(vevent("lunch", "DTSTART:20260325T123000Z\r\nDTEND:20260325T133000Z\r\nSUMMARY:Later lunch\r\n"));
  EXPECT_NE(events_.files(), files);
  EXPECT_EQ(occurrences(events_, "2026-03-25T00:00", "2026-03-26T00:00"),
            (std::vector<std::string>{"2026-03-25 12:30 Later lunch"}));
}

TEST_F(EdsEventsTest, ADetachedInstanceMovesItsOccurrenceInWhicheverOrderTheyCome) {
  const std::vector<std::string> expected{"2026-03-23 09:00 Standup m1-2-3", "2026-03-25 09:00 Standup m1-2-3",
                                          "2026-03-26 09:00 Standup m1-2-3", "2026-03-27 14:00 Standup moved"};
  for (bool masterFirst : {true, false}) {
    SCOPED_TRACE(masterFirst ? "master first" : "instance first");
    EdsEvents events(calendar_);
    Component series = component(kSeries), moved = component(kMoved);
    // Both objects go into a single put(), so an instance ahead of its master has to be matched
    // within the batch. The Components are declared outside it and outlive the borrowed pointers.
    const EdsObject batch[] = {objectOf(masterFirst ? series : moved), objectOf(masterFirst ? moved : series)};
    events.put(batch, 2);
    EXPECT_EQ(events.size(), 1u) << "a series and its instances are one entry";
    EXPECT_EQ(occurrences(events, "2026-03-20T00:00", "2026-04-01T00:00"), expected);
  }
}

TEST_F(EdsEventsTest, RemovingAnInstanceBringsItsOccurrenceBackAndRemovingTheEventRemovesAll) {
  put(kSeries);
  put(kMoved);
  // The instance is named by its original local start on March 24, not by the time it was moved
  // to.
  events_.remove("standup", "20260324T100000");
  EXPECT_EQ(occurrences(events_, "2026-03-24T00:00", "2026-03-28T00:00"),
            (std::vector<std::string>{"2026-03-24 09:00 Standup m1-2-3", "2026-03-25 09:00 Standup m1-2-3",
                                      "2026-03-26 09:00 Standup m1-2-3"}));
  // An empty recurrence id means the whole entry, master and instances together.
  events_.remove("standup", "");
  EXPECT_EQ(events_.size(), 0u);
  EXPECT_TRUE(occurrences(events_, "2026-03-20T00:00", "2026-04-01T00:00").empty());
  // Removing an unknown UID has to be harmless; getting past the call is the check.
  events_.remove("never-there", "");
}

TEST_F(EdsEventsTest, ASeriesKeepsItsWallClockTimeAcrossTheDaylightSavingChange) {
  // 10:00 in Berlin is 09:00 UTC on March 19 and 26, and 08:00 UTC on April 2, after the change.
  // Adding fixed weeks to the UTC start would give 09:00 for the last one too.
  put(vevent("weekly",
             "DTSTART;TZID=Europe/Berlin:20260319T100000\r\nDTEND;TZID=Europe/Berlin:20260319T110000\r\n"
             "RRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:Weekly\r\n"));
  EXPECT_EQ(occurrences(events_, "2026-03-01T00:00", "2026-04-30T00:00"),
            (std::vector<std::string>{"2026-03-19 09:00 Weekly", "2026-03-26 09:00 Weekly", "2026-04-02 08:00 Weekly"}));
}

TEST_F(EdsEventsTest, AZoneOnlyTheCalendarDefinesIsAskedForAndThenUsed) {
  put(vevent("far", "DTSTART;TZID=Office Time:20260325T100000\r\nDTEND;TZID=Office Time:20260325T110000\r\n"
                    "SUMMARY:Far\r\n"));
  EXPECT_EQ(events_.unknownZones(), (std::set<std::string>{"Office Time"}));
  Component zone = component(
      "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n");
  // The event was put before its zone was known, so the definition has to apply to entries already
  // held: 10:00 at +05:00 becomes 05:00 UTC.
  events_.addZone("Office Time", nativeOf(zone));
  EXPECT_TRUE(events_.unknownZones().empty());
  EXPECT_EQ(occurrences(events_, "2026-03-25T00:00", "2026-03-26T00:00"),
            (std::vector<std::string>{"2026-03-25 05:00 Far"}));
}

// The three texts do parse, or component() would report them, so it is the index that turns away a
// task, an event without UID and one without a start.
TEST_F(EdsEventsTest, ObjectsThatAreNoEventsAreLeftOut) {
  put("BEGIN:VTODO\r\nUID:task\r\nSUMMARY:Task\r\nEND:VTODO\r\n");
  put("BEGIN:VEVENT\r\nSUMMARY:No UID\r\nDTSTART:20260325T120000Z\r\nEND:VEVENT\r\n");
  put(vevent("no-start", "SUMMARY:No start\r\n"));
  EXPECT_TRUE(events_.files()->empty());
}

}  // namespace

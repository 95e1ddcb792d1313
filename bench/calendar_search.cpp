// Meeting search over a generated store of 100,000 events (a tenth of them weekly
// series), beside a minimal program that parses and expands the same files with
// libical alone.
#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/eventkit/EKAuthorization.h"
#include "zrkeel/ZREventKit.h"

namespace {

constexpr int kFiles = 10;
constexpr int kEventsPerFile = 10'000;

class AuthorizedPolicy : public EKAuthorizationPolicy {
 public:
  EKAuthorizationStatus statusForEntityType(EKEntityType) override { return EKAuthorizationStatusAuthorized; }
  bool recordStatus(EKEntityType, EKAuthorizationStatus, std::shared_ptr<NSError>*) override { return true; }
};

// The store: kFiles calendars in a temporary folder, made once per run.
struct Store {
  std::string folder;
  std::vector<std::string> files;

  Store() {
    char pattern[] = "/tmp/zrkeel-bench-calendar-XXXXXX";
    folder = mkdtemp(pattern);
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int f = 0; f < kFiles; ++f) {
      std::string path = folder + "/calendar-" + std::to_string(f) + ".ics";
      std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nX-WR-CALNAME:Bench " +
                         std::to_string(f) + "\r\n";
      text.reserve(static_cast<std::size_t>(kEventsPerFile) * 260);
      char buffer[512];
      for (int i = 0; i < kEventsPerFile; ++i) {
        bool recurring = i % 10 == 0;
        // Starts spread over 2025 and 2026, on the quarter hour.
        int day = static_cast<int>(next() % 730);
        int minute = static_cast<int>(next() % 96) * 15;
        std::tm tm{};
        tm.tm_year = 125;
        tm.tm_mday = 1 + day;
        tm.tm_hour = minute / 60;
        tm.tm_min = minute % 60;
        timegm(&tm);  // normalises the day of the year into a date
        bool withId = next() % 4 == 0;
        std::snprintf(buffer, sizeof buffer,
                      "BEGIN:VEVENT\r\nUID:%d-%d@bench\r\nDTSTAMP:20250101T000000Z\r\n"
                      "DTSTART:%04d%02d%02dT%02d%02d00Z\r\nDURATION:PT45M\r\nSUMMARY:Meeting %d\r\n"
                      "LOCATION:%s\r\nDESCRIPTION:Agenda for the meeting%s\r\n%s"
                      "ORGANIZER;CN=Person %d:mailto:p%d@example.com\r\nEND:VEVENT\r\n",
                      f, i, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, i,
                      withId ? "Room m12-345-678" : "Room 4", withId ? "" : " (dial m1-2-3)",
                      recurring ? (i % 20 == 0 ? "RRULE:FREQ=WEEKLY;COUNT=40\r\n" : "RRULE:FREQ=WEEKLY\r\n") : "",
                      i % 50, i % 50);
        text += buffer;
      }
      text += "END:VCALENDAR\r\n";
      std::ofstream(path, std::ios::binary) << text;
      files.push_back(path);
    }
  }
  ~Store() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Store& store() {
  static Store s;
  return s;
}

NSDate at(const char* iso) { return *NSDateFromISO8601String(iso); }
const char* kFrom = "2026-03-01T00:00:00Z";
const char* kTo = "2026-04-01T00:00:00Z";

std::shared_ptr<ZREventKit> service() {
  setenv("ZRKEEL_CALENDAR_DIR", store().folder.c_str(), 1);
  EKAuthorizationPolicy::setCurrentPolicy(std::make_shared<AuthorizedPolicy>());
  return ZREventKit::initWithToken();
}

std::size_t search(ZREventKit& kit) {
  std::size_t found = 0;
  kit.findMeetingEventsWithStartDate(at(kFrom), at(kTo),
                                     [&](const std::vector<std::shared_ptr<ZRMeetingEvent>>& r) { found = r.size(); });
  return found;
}

// The library: a new service (and store) each time, so the files are parsed each time.
void BM_MeetingSearch_ZRKeel_Cold(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) {
    auto kit = service();
    found = search(*kit);
  }
  state.counters["records"] = static_cast<double>(found);
}

// The library with its parsed index already in place, as in a running application.
void BM_MeetingSearch_ZRKeel_Warm(benchmark::State& state) {
  auto kit = service();
  search(*kit);
  std::size_t found = 0;
  for (auto _ : state) found = search(*kit);
  state.counters["records"] = static_cast<double>(found);
}

// The peer: libical alone.
struct Parsed {
  std::vector<icalcomponent*> calendars;
  Parsed() {
    for (const auto& path : store().files) {
      std::ifstream in(path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      calendars.push_back(icalparser_parse_string(text.c_str()));
    }
  }
  ~Parsed() {
    for (auto* c : calendars) icalcomponent_free(c);
  }
};

std::size_t expandWithLibical(const Parsed& parsed) {
  icaltimetype from = icaltime_from_string("20260301T000000Z");
  icaltimetype to = icaltime_from_string("20260401T000000Z");
  std::size_t occurrences = 0;
  for (icalcomponent* calendar : parsed.calendars) {
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
      icalcomponent_foreach_recurrence(
          e, from, to, [](icalcomponent*, icaltime_span*, void* data) { ++*static_cast<std::size_t*>(data); },
          &occurrences);
    }
  }
  return occurrences;
}

void BM_MeetingSearch_Libical_Cold(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) {
    Parsed parsed;
    found = expandWithLibical(parsed);
  }
  state.counters["occurrences"] = static_cast<double>(found);
}

void BM_MeetingSearch_Libical_Warm(benchmark::State& state) {
  Parsed parsed;
  std::size_t found = 0;
  for (auto _ : state) found = expandWithLibical(parsed);
  state.counters["occurrences"] = static_cast<double>(found);
}

BENCHMARK(BM_MeetingSearch_ZRKeel_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeetingSearch_Libical_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeetingSearch_ZRKeel_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeetingSearch_Libical_Warm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

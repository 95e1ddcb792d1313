// Meeting search over a generated store of 100,000 events (a tenth of them weekly
// series), beside a minimal program that parses and expands the same files with
// libical alone; the repeated search also over stores of 10,000 and 1,000,000 events,
// to show how its cost grows with the store.
#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/CalendarBenchData.h"
#include "bench/PeakMemoryChild.h"
#include "zrkeel/ZREventKit.h"

namespace {

constexpr int kFiles = 10;
constexpr int kEvents = 100'000;

// A store of that many events in kFiles calendars in a temporary folder, made once per
// run and size.
struct Store {
  std::string folder;
  std::vector<std::string> files;

  explicit Store(int events) {
    char pattern[] = "/tmp/zrkeel-bench-calendar-XXXXXX";
    folder = mkdtemp(pattern);
    std::uint32_t seed = 12345;
    const int kEventsPerFile = events / kFiles;
    for (int f = 0; f < kFiles; ++f) {
      std::string path = folder + "/calendar-" + std::to_string(f) + ".ics";
      std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nX-WR-CALNAME:Bench " +
                         std::to_string(f) + "\r\n";
      text.reserve(static_cast<std::size_t>(kEventsPerFile) * 260);
      for (int i = 0; i < kEventsPerFile; ++i) {
        text += calendar_bench::eventText(std::to_string(f) + "-" + std::to_string(i) + "@bench", i, seed);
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

Store& store(int events = kEvents) {
  static std::map<int, std::unique_ptr<Store>> stores;  // removed at exit
  auto& s = stores[events];
  if (!s) s = std::make_unique<Store>(events);
  return *s;
}

NSDate at(const char* iso) { return *NSDateFromISO8601String(iso); }
const char* kFrom = "2026-03-01T00:00:00Z";
const char* kTo = "2026-04-01T00:00:00Z";

std::shared_ptr<ZREventKit> service(int events = kEvents) {
  setenv("ZRKEEL_CALENDAR_DIR", store(events).folder.c_str(), 1);
  calendar_bench::readTheFolderAlone();
  calendar_bench::grantCalendarAccess();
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

// The time per event of the store, beside the records found.
void countPerEvent(benchmark::State& state, const char* name, std::size_t found) {
  state.counters[name] = static_cast<double>(found);
  state.counters["per event"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// The library with its parsed index already in place, as in a running application; the
// argument is the number of events in the store.
void BM_MeetingSearch_ZRKeel_Warm(benchmark::State& state) {
  auto kit = service(static_cast<int>(state.range(0)));
  search(*kit);
  std::size_t found = 0;
  for (auto _ : state) found = search(*kit);
  countPerEvent(state, "records", found);
}

// The peer: libical alone.
struct Parsed {
  std::vector<icalcomponent*> calendars;
  explicit Parsed(const std::vector<std::string>& files) {
    for (const auto& path : files) {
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
    Parsed parsed(store().files);
    found = expandWithLibical(parsed);
  }
  state.counters["occurrences"] = static_cast<double>(found);
}

void BM_MeetingSearch_Libical_Warm(benchmark::State& state) {
  Parsed parsed(store(static_cast<int>(state.range(0))).files);
  std::size_t found = 0;
  for (auto _ : state) found = expandWithLibical(parsed);
  countPerEvent(state, "occurrences", found);
}

// What a child does: one search, then what it found and its peak memory.
int childMain(const std::string& side) {
  std::size_t found = 0;
  std::shared_ptr<ZREventKit> kit;
  std::unique_ptr<Parsed> parsed;
  if (side == "library") {
    calendar_bench::grantCalendarAccess();
    kit = ZREventKit::initWithToken();
    found = search(*kit);
  } else if (side == "libical" || side == "libical-each") {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::getenv("ZRKEEL_CALENDAR_DIR"))) {
      if (entry.path().extension() == ".ics") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (side == "libical") {
      parsed = std::make_unique<Parsed>(files);
      found = expandWithLibical(*parsed);
    } else {
      for (const auto& file : files) found += expandWithLibical(Parsed({file}));
    }
  } else {
    return 2;
  }
  return calendar_bench::reportPeakMemory(found);
}

// Beside libical keeping every file parsed (as the library keeps its index), and beside
// libical parsing, expanding and freeing one file at a time (the least a search can hold).
void BM_MeetingSearch_PeakMemory(benchmark::State& state) {
  calendar_bench::ChildRun library, kept, each;
  setenv("ZRKEEL_CALENDAR_DIR", store().folder.c_str(), 1);
  calendar_bench::readTheFolderAlone();
  for (auto _ : state) {
    library = calendar_bench::runPeakMemoryChild("library");
    kept = calendar_bench::runPeakMemoryChild("libical");
    each = calendar_bench::runPeakMemoryChild("libical-each");
  }
  if (library.peakKilobytes == 0 || kept.peakKilobytes == 0 || each.peakKilobytes == 0) {
    state.SkipWithError("a child search failed");
    return;
  }
  if (library.found != kept.found || library.found != each.found) {
    state.SkipWithError("the searches found different numbers of occurrences");
    return;
  }
  state.counters["found"] = static_cast<double>(library.found);
  state.counters["ZRKeel MB"] = calendar_bench::megabytes(library.peakKilobytes);
  state.counters["libical kept MB"] = calendar_bench::megabytes(kept.peakKilobytes);
  state.counters["libical each MB"] = calendar_bench::megabytes(each.peakKilobytes);
  state.counters["x each"] =
      calendar_bench::megabytes(library.peakKilobytes) / calendar_bench::megabytes(each.peakKilobytes);
}

BENCHMARK(BM_MeetingSearch_ZRKeel_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeetingSearch_Libical_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeetingSearch_ZRKeel_Warm)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(kEvents)->Arg(1'000'000);
BENCHMARK(BM_MeetingSearch_Libical_Warm)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(kEvents)->Arg(1'000'000);
BENCHMARK(BM_MeetingSearch_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return calendar_bench::benchmarkMainWithPeakMemoryChild(argc, argv, childMain); }

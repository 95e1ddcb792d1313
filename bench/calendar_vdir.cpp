// Meeting search over 100,000 events kept as a vdir calendar (one .ics file per event, the
// shape sync tools give a large account), beside the same events in one calendar file,
// and beside a minimal program that reads the item files with libical alone.
#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/CalendarBenchData.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "platform/eventkit/detail/EventStoreImpl.h"
#include "zrkeel/ZREventKit.h"

namespace {

constexpr int kEvents = 100'000;

std::string header() { return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n"; }

std::string eventText(int i, std::uint32_t& seed, const std::string& mark = "") {
  return calendar_bench::eventText(std::to_string(i) + "@bench", i, seed, mark);
}

// Two stores of the same events, made once per run: one calendar file, and one vdir
// folder of item files.
struct Stores {
  std::string root, oneFile, vdir, items;
  std::vector<std::string> itemPaths;

  Stores() {
    char pattern[] = "/tmp/zrkeel-bench-vdir-XXXXXX";
    root = mkdtemp(pattern);
    oneFile = root + "/one-file";
    vdir = root + "/vdir";
    items = vdir + "/account";
    std::filesystem::create_directories(oneFile);
    std::filesystem::create_directories(items);
    std::string all = header();
    all.reserve(static_cast<std::size_t>(kEvents) * 280);
    std::uint32_t seed = 12345;
    for (int i = 0; i < kEvents; ++i) {
      std::uint32_t itemSeed = seed;
      std::string event = eventText(i, seed);
      all += event;
      std::string path = items + "/" + std::to_string(i) + "@bench.ics";
      std::ofstream(path, std::ios::binary) << header() << event << "END:VCALENDAR\r\n";
      itemPaths.push_back(path);
      seeds.push_back(itemSeed);
    }
    all += "END:VCALENDAR\r\n";
    std::ofstream(oneFile + "/all.ics", std::ios::binary) << all;
  }
  ~Stores() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  // Rewrites one item as an editor or sync tool would: a new file renamed over it.
  void editItem(int i, int edit) {
    std::uint32_t seed = seeds[static_cast<std::size_t>(i)];
    std::string temporary = items + "/.edit.tmp";
    std::ofstream(temporary, std::ios::binary) << header() << eventText(i, seed, " edit " + std::to_string(edit))
                                               << "END:VCALENDAR\r\n";
    std::filesystem::rename(temporary, itemPaths[static_cast<std::size_t>(i)]);
  }
  std::vector<std::uint32_t> seeds;
};

Stores& stores() {
  static Stores s;
  return s;
}

NSDate at(const char* iso) { return *NSDateFromISO8601String(iso); }
const char* kFrom = "2026-03-01T00:00:00Z";
const char* kTo = "2026-04-01T00:00:00Z";

void useFolder(const std::string& folder) {
  setenv("ZRKEEL_CALENDAR_DIR", folder.c_str(), 1);
  calendar_bench::readTheFolderAlone();
  calendar_bench::grantCalendarAccess();
}

std::size_t search(ZREventKit& kit) {
  std::size_t found = 0;
  kit.findMeetingEventsWithStartDate(at(kFrom), at(kTo),
                                     [&](const std::vector<std::shared_ptr<ZRMeetingEvent>>& r) { found = r.size(); });
  return found;
}

// A new service (and store) each time: every file is read and parsed.
void firstSearch(benchmark::State& state, const std::string& folder) {
  useFolder(folder);
  std::size_t found = 0;
  for (auto _ : state) {
    auto kit = ZREventKit::initWithToken();
    found = search(*kit);
  }
  state.counters["records"] = static_cast<double>(found);
}

// The parsed index in place, nothing changed on disk.
void repeatedSearch(benchmark::State& state, const std::string& folder) {
  useFolder(folder);
  auto kit = ZREventKit::initWithToken();
  search(*kit);
  std::size_t found = 0;
  for (auto _ : state) found = search(*kit);
  state.counters["records"] = static_cast<double>(found);
}

void BM_FirstSearch_OneFile(benchmark::State& state) { firstSearch(state, stores().oneFile); }
void BM_FirstSearch_Vdir(benchmark::State& state) { firstSearch(state, stores().vdir); }
void BM_RepeatedSearch_OneFile(benchmark::State& state) { repeatedSearch(state, stores().oneFile); }
void BM_RepeatedSearch_Vdir(benchmark::State& state) { repeatedSearch(state, stores().vdir); }

// Another program edits one item between searches: the search reads that item again,
// and only it.
void BM_SearchAfterOneItemChanged_Vdir(benchmark::State& state) {
  useFolder(stores().vdir);
  auto store = std::make_shared<EKEventStore>();
  auto predicate = store->predicateForEventsWithStartDate(at(kFrom), at(kTo), std::nullopt);
  store->eventsMatchingPredicate(predicate);
  std::size_t readsBefore = store->impl().filesRead, found = 0;
  int edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    stores().editItem(4242, ++edit);
    state.ResumeTiming();
    found = store->eventsMatchingPredicate(predicate).size();
  }
  state.counters["reads per search"] =
      static_cast<double>(store->impl().filesRead - readsBefore) / static_cast<double>(edit);
  state.counters["occurrences"] = static_cast<double>(found);
}

// The same change beside the one-file store: the whole file is read again.
void BM_SearchAfterOneEventChanged_OneFile(benchmark::State& state) {
  useFolder(stores().oneFile);
  auto store = std::make_shared<EKEventStore>();
  auto predicate = store->predicateForEventsWithStartDate(at(kFrom), at(kTo), std::nullopt);
  store->eventsMatchingPredicate(predicate);
  std::string path = stores().oneFile + "/all.ics";
  std::size_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
    state.ResumeTiming();
    found = store->eventsMatchingPredicate(predicate).size();
  }
  state.counters["occurrences"] = static_cast<double>(found);
}

// The peer: libical alone reads every item file and expands its event.
void BM_FirstSearch_LibicalItems(benchmark::State& state) {
  icaltimetype from = icaltime_from_string("20260301T000000Z");
  icaltimetype to = icaltime_from_string("20260401T000000Z");
  std::size_t occurrences = 0;
  for (auto _ : state) {
    occurrences = 0;
    for (const auto& path : stores().itemPaths) {
      std::ifstream in(path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      icalcomponent* calendar = icalparser_parse_string(text.c_str());
      if (!calendar) continue;
      for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
           e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        icalcomponent_foreach_recurrence(
            e, from, to, [](icalcomponent*, icaltime_span*, void* data) { ++*static_cast<std::size_t*>(data); },
            &occurrences);
      }
      icalcomponent_free(calendar);
    }
  }
  state.counters["occurrences"] = static_cast<double>(occurrences);
}

BENCHMARK(BM_FirstSearch_OneFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSearch_Vdir)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSearch_LibicalItems)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RepeatedSearch_OneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedSearch_Vdir)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAfterOneItemChanged_Vdir)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAfterOneEventChanged_OneFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// The meeting search over 10,000 events in an Evolution Data Server calendar (a tenth
// of them weekly series), beside EDS's own instance generation over the same period
// (e_cal_client_generate_instances_sync), both first and repeated, on a private EDS of
// the benchmark's own; and the memory of a store over that calendar beside a store over
// the same events in the folder.
#include <benchmark/benchmark.h>
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/CalendarBenchData.h"
#include "bench/PeakMemoryChild.h"
#include "tests/support/PrivateEds.h"
#include "zrkeel/ZREventKit.h"

namespace {

constexpr int kEvents = 10'000;
constexpr int kBatch = 500;
constexpr guint32 kDoNotWaitForConnected = static_cast<guint32>(-1);

// The periods: a week and a year, their ends between the quarter hours every event
// starts and ends on, so that no event touches an end and both sides count alike.
struct Period {
  const char* from;
  const char* to;
};
constexpr Period kWeek{"2026-03-02T00:07:00Z", "2026-03-09T00:07:00Z"};
constexpr Period kYear{"2026-01-01T00:07:00Z", "2027-01-01T00:07:00Z"};
const Period& periodOf(const benchmark::State& state) { return state.range(0) == 7 ? kWeek : kYear; }

NSDate at(const char* iso) { return *NSDateFromISO8601String(iso); }
time_t unixAt(const char* iso) {
  return static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(at(iso).time_since_epoch()).count());
}

// The private EDS with one calendar of the generated events, made once per run, and
// the same events as one calendar file in a folder, for the memory comparison.
struct Bench {
  zrkeel::testing::PrivateEds eds;
  std::string calendarUid;
  std::string folder;
  std::string error;

  Bench() {
    if (!eds.running()) {
      error = "no private EDS: " + eds.error();
      return;
    }
    eds.useInThisProcess();
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, nullptr);
    if (!registry) {
      error = "no registry";
      return;
    }
    ESource* source = e_source_new(nullptr, nullptr, nullptr);
    e_source_set_display_name(source, "Bench");
    e_source_set_parent(source, "local-stub");
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR)),
                                      "local");
    if (!e_source_registry_commit_source_sync(registry, source, nullptr, nullptr)) error = "calendar not made";
    calendarUid = e_source_get_uid(source);
    g_object_unref(source);
    for (int i = 0; i < 500 && !(source = e_source_registry_ref_source(registry, calendarUid.c_str())); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EClient* client = source ? e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                         kDoNotWaitForConnected, nullptr, nullptr)
                             : nullptr;
    if (!client) {
      error = "calendar not connected";
    } else {
      char pattern[] = "/tmp/zrkeel-bench-eds-XXXXXX";
      folder = mkdtemp(pattern);
      std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nX-WR-CALNAME:Bench\r\n";
      std::uint32_t seed = 12345;
      GSList* batch = nullptr;
      for (int i = 0; i < kEvents && error.empty(); ++i) {
        std::string text = calendar_bench::eventText(std::to_string(i) + "@bench", i, seed);
        file += text;
        batch = g_slist_prepend(batch, i_cal_component_new_from_string(text.c_str()));
        if ((i + 1) % kBatch == 0 || i + 1 == kEvents) {
          if (!e_cal_client_create_objects_sync(E_CAL_CLIENT(client), batch, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                nullptr, nullptr)) {
            error = "events not created";
          }
          g_slist_free_full(batch, g_object_unref);
          batch = nullptr;
        }
      }
      std::ofstream(folder + "/bench.ics", std::ios::binary) << file << "END:VCALENDAR\r\n";
      g_object_unref(client);
    }
    if (source) g_object_unref(source);
    g_object_unref(registry);
  }
  ~Bench() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

std::shared_ptr<ZREventKit> edsService() {
  setenv("ZRKEEL_CALENDAR_SOURCES", "eds", 1);
  calendar_bench::grantCalendarAccess();
  return ZREventKit::initWithToken();
}

std::size_t search(ZREventKit& kit, const Period& period) {
  std::size_t found = 0;

  kit.findMeetingEventsWithStartDate(at(period.from), at(period.to),
                                     [&](const std::vector<std::shared_ptr<ZRMeetingEvent>>& r) { found = r.size(); });
  return found;
}

// Before each first search: the factory closes a calendar when its last client goes,
// which for 10,000 events takes it a quarter of a second; a first search starts once
// it has.
void letTheFactorySettle(benchmark::State& state) {
  state.PauseTiming();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  state.ResumeTiming();
}

// The library: a new service (a new store, reading the calendar from EDS) each time.
void BM_EdsSearch_ZRKeel_First(benchmark::State& state) {
  if (!bench().error.empty()) return state.SkipWithError(bench().error.c_str());
  std::size_t found = 0;
  for (auto _ : state) {
    letTheFactorySettle(state);
    found = search(*edsService(), periodOf(state));
  }
  state.counters["records"] = static_cast<double>(found);
}

// The library with its index in place, as in a running application.
void BM_EdsSearch_ZRKeel_Repeated(benchmark::State& state) {
  if (!bench().error.empty()) return state.SkipWithError(bench().error.c_str());
  auto kit = edsService();
  search(*kit, periodOf(state));
  std::size_t found = 0;
  for (auto _ : state) found = search(*kit, periodOf(state));
  state.counters["records"] = static_cast<double>(found);
}

// The peer: EDS's own instance generation, on a client of its own.
ECalClient* peerClient() {
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, nullptr);
  ESource* source = registry ? e_source_registry_ref_source(registry, bench().calendarUid.c_str()) : nullptr;
  EClient* client = source ? e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kDoNotWaitForConnected,
                                                       nullptr, nullptr)
                           : nullptr;
  if (source) g_object_unref(source);
  if (registry) g_object_unref(registry);
  return client ? E_CAL_CLIENT(client) : nullptr;
}

std::size_t generate(ECalClient* client, const Period& period) {
  std::size_t found = 0;
  e_cal_client_generate_instances_sync(
      client, unixAt(period.from), unixAt(period.to), nullptr,
      [](ICalComponent*, ICalTime*, ICalTime*, gpointer data, GCancellable*, GError**) -> gboolean {
        ++*static_cast<std::size_t*>(data);
        return TRUE;
      },
      &found);
  return found;
}

void BM_EdsSearch_Peer_First(benchmark::State& state) {
  if (!bench().error.empty()) return state.SkipWithError(bench().error.c_str());
  std::size_t found = 0;
  for (auto _ : state) {
    letTheFactorySettle(state);
    ECalClient* client = peerClient();
    if (!client) return state.SkipWithError("the peer could not connect");
    found = generate(client, periodOf(state));
    g_object_unref(client);
  }
  state.counters["occurrences"] = static_cast<double>(found);
}

void BM_EdsSearch_Peer_Repeated(benchmark::State& state) {
  if (!bench().error.empty()) return state.SkipWithError(bench().error.c_str());
  ECalClient* client = peerClient();
  if (!client) return state.SkipWithError("the peer could not connect");
  std::size_t found = generate(client, periodOf(state));
  for (auto _ : state) found = generate(client, periodOf(state));
  g_object_unref(client);
  state.counters["occurrences"] = static_cast<double>(found);
}

// What a child does: one search of the year through a store of one source.
int childMain(const std::string& side) {
  if (side != "eds" && side != "folder") return 2;
  setenv("ZRKEEL_CALENDAR_SOURCES", side.c_str(), 1);
  calendar_bench::grantCalendarAccess();
  auto kit = ZREventKit::initWithToken();
  std::size_t found = search(*kit, kYear);
  return calendar_bench::reportPeakMemory(found);
}

void BM_EdsSearch_PeakMemory(benchmark::State& state) {
  if (!bench().error.empty()) return state.SkipWithError(bench().error.c_str());
  calendar_bench::ChildRun eds, folder;
  setenv("ZRKEEL_CALENDAR_DIR", bench().folder.c_str(), 1);
  for (auto _ : state) {
    eds = calendar_bench::runPeakMemoryChild("eds");
    folder = calendar_bench::runPeakMemoryChild("folder");
  }
  if (eds.peakKilobytes == 0 || folder.peakKilobytes == 0) return state.SkipWithError("a child search failed");
  if (eds.found != folder.found) return state.SkipWithError("the two stores found different numbers of meetings");
  state.counters["found"] = static_cast<double>(eds.found);
  state.counters["EDS store MB"] = calendar_bench::megabytes(eds.peakKilobytes);
  state.counters["folder store MB"] = calendar_bench::megabytes(folder.peakKilobytes);
  state.counters["x folder"] =
      calendar_bench::megabytes(eds.peakKilobytes) / calendar_bench::megabytes(folder.peakKilobytes);
}

BENCHMARK(BM_EdsSearch_ZRKeel_First)->Arg(7)->Arg(365)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EdsSearch_Peer_First)->Arg(7)->Arg(365)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EdsSearch_ZRKeel_Repeated)->Arg(7)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdsSearch_Peer_Repeated)->Arg(7)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdsSearch_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return calendar_bench::benchmarkMainWithPeakMemoryChild(argc, argv, childMain); }

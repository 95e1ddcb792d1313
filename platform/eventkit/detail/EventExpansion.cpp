#include "platform/eventkit/detail/CalendarFile.h"

#include "platform/eventkit/detail/CalendarTime.h"
#include "platform/detail/OwnedHandles.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The occurrences of stored events in a period: libical's recurrence iterator started
// as near the period as the rule allows, THISANDFUTURE overrides applied, and what the
// last search of a file found kept, in start order, for a repeated search of the same
// period.
namespace zrkeel::platform::eventkit {
namespace {

// A runaway rule (FREQ=SECONDLY from the year 1900, say) stops after this many steps.
constexpr long kMaximumRuleSteps = 2'000'000;

// The Unix time as a wall-clock time of the same kind as `like` (a date, or a time of
// day), in the zone `like` is read in, without a zone: what the recurrence iterator
// steps through.
icaltimetype wallClockAs(const icaltimetype& like, const icaltimezone* zone, std::int64_t unix) {
  icaltimetype out = withCivil(like, localTimeOfInstant(unix, zone));
  out.zone = nullptr;
  return out;
}

// Whether the iterator can be started late for this rule: open-ended simple rules,
// where starting later gives the same occurrences as stepping there from DTSTART.
bool canStartLate(const icalrecurrencetype& rule) {
  if (rule.count != 0 || rule.interval > 1) return false;
  if (rule.freq != ICAL_DAILY_RECURRENCE && rule.freq != ICAL_WEEKLY_RECURRENCE) return false;
  return rule.by_set_pos[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_year_day[0] == ICAL_RECURRENCE_ARRAY_MAX &&
         rule.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The rule to step.
icalrecurrencetype expandedRule(const StoredEvent::Series::Rule& rule) ZR_REQUIRES(libicalMutex()) {
  return rule.parsed ? *rule.parsed : icalrecurrencetype_from_string(rule.text.c_str());
}

// For an open-ended rule of fixed steps (every N seconds to every N weeks, without BY
// parts), the first of its wall-clock starts at or before `late`: the iterator can begin
// there instead of stepping from DTSTART, whatever N is. Absent for other rules.
std::optional<icaltimetype> alignedStart(const icalrecurrencetype& rule, const icaltimetype& start,
                                         const icaltimetype& late) {
  std::int64_t unit = 0;
  switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: unit = 1; break;
    case ICAL_MINUTELY_RECURRENCE: unit = 60; break;
    case ICAL_HOURLY_RECURRENCE: unit = 3600; break;
    case ICAL_DAILY_RECURRENCE: unit = 86400; break;
    case ICAL_WEEKLY_RECURRENCE: unit = 7 * 86400; break;
    default: return std::nullopt;
  }
  if (rule.count != 0 || rule.interval < 1) return std::nullopt;
  for (const short* part : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_day, rule.by_month_day,
                            rule.by_year_day, rule.by_week_no, rule.by_month, rule.by_set_pos}) {
    if (part[0] != ICAL_RECURRENCE_ARRAY_MAX) return std::nullopt;
  }
  const std::int64_t step = unit * rule.interval;
  const std::int64_t from = unixFromCivil(civilOf(start)), to = unixFromCivil(civilOf(late));
  if (to - from < step) return std::nullopt;
  return withCivil(start, civilFromUnix(from + (to - from) / step * step));
}

bool overlaps(std::int64_t start, std::int64_t end, std::int64_t from, std::int64_t to) {
  if (start == end) return start >= from && start < to;
  return start < to && end > from;
}

}  // namespace

Mutex& expansionMemoMutex() {
  static auto* mutex = new Mutex();
  return *mutex;
}

namespace {

// A series whose expansion finds more than this is left out of its file's memo and
// expanded at every search: a search over decades of a daily series would hold its
// whole answer.
constexpr std::size_t kMaximumMemoOccurrences = 1024;

// Whether the series' times are read in the local zone: dates and floating times.
bool readsLocalZone(const StoredEvent::Series& series) {
  return series.dtstart.is_date || (!icaltime_is_utc(series.dtstart) && !series.dtstart.zone);
}

// What the local zone is, for series whose times are read in it.
std::string localZoneNow() {
  const char* tz = std::getenv("TZ");
  return tz ? tz : "\x01";  // unset differs from every value
}

// An occurrence as shown: its start and end, and the FutureChange whose texts it shows
// (-1 for none).
using RuleOccurrenceSink = std::function<void(std::int64_t, std::int64_t, std::ptrdiff_t)>;

// The work under libical's lock. libical's zones fill caches as they answer:
// conversions hold the lock, one at a time, and the rules are stepped without it (in
// wall-clock time they touch no zone), so a long expansion never holds up a save or
// another search.
template <typename Work>
auto withLibicalLocked(Work&& work) {
  MutexLock lock(libicalMutex());
  return work();
}

// One expansion of a series over a period: DTSTART, the occurrences of each rule and
// the extra dates, each emitted once, as its THISANDFUTURE override shows it.
//
// Rules are followed in wall-clock time without a zone, each occurrence then read in
// the series' zone: stepping in zoned time would carry a time moved out of a
// daylight-saving gap on to the later occurrences.
class SeriesExpansion {
 public:
  SeriesExpansion(const StoredEvent& event, std::int64_t from, std::int64_t to, const RuleOccurrenceSink& emit)
      : event_(event), series_(*event.series), from_(from), to_(to), emit_(emit) {
    std::int64_t moved = 0;  // how far THISANDFUTURE overrides move occurrences, either way
    for (const auto& change : series_.futureChanges) {
      moved = std::max({moved, change.shift, -change.shift, change.length});
    }
    const std::int64_t length =
        series_.dtstart.is_date ? std::int64_t{series_.durationDays} * 86400 : series_.durationSeconds;
    reach_ = length + 2 * 86400 + moved;
    until_ = to + moved;
    if (!utcSeries_) wallStart_.zone = nullptr;
  }

  void run() {
    // DTSTART is always the first occurrence, whether or not the rules produce it.
    consider(event_.start, event_.end);
    withLibicalLocked([&]() ZR_REQUIRES(libicalMutex()) { series_.ruleEnds.resize(series_.rules.size()); });
    for (std::size_t r = 0; r < series_.rules.size(); ++r) followRule(r);
    for (const auto& [start, end] : series_.extraDates) consider(start, end);
  }

 private:
  void consider(std::int64_t start, std::int64_t end) {
    if (std::binary_search(series_.excluded.begin(), series_.excluded.end(), start)) return;
    // The last THISANDFUTURE override before the occurrence decides what it is.
    const auto& changes = series_.futureChanges;
    auto change = std::upper_bound(changes.begin(), changes.end(), start,
                                   [](std::int64_t s, const StoredEvent::Series::FutureChange& c) { return s <= c.from; });
    const StoredEvent::Series::FutureChange* future = change == changes.begin() ? nullptr : &*std::prev(change);
    std::int64_t shownStart = future ? start + future->shift : start;
    std::int64_t shownEnd = future ? shownStart + future->length : end;
    if (!overlaps(shownStart, shownEnd, from_, to_)) return;
    if (!seen_.insert(start).second) return;
    emit_(shownStart, shownEnd, future ? future - changes.data() : -1);
  }

  std::int64_t endOf(const icaltimetype& t, std::int64_t start) const {
    return series_.dtstart.is_date ? dateEnd(t, series_.durationDays) : start + series_.durationSeconds;
  }

  std::int64_t instant(const icaltimetype& t) const {
    if (utcSeries_) return unixFromCivil(civilOf(t));
    if (!zone_) return instantOfLocalTime(civilOf(t), nullptr);
    return withLibicalLocked([&]() ZR_REQUIRES(libicalMutex()) { return instantOfLocalTime(civilOf(t), zone_); });
  }

  // The first start at which an occurrence may reach into the period, in wall-clock time.
  icaltimetype wallClockOfEarliestReach() const {
    return withLibicalLocked([&]() ZR_REQUIRES(libicalMutex()) {
      return wallClockAs(wallStart_, utcSeries_ ? icaltimezone_get_utc_timezone() : zone_, from_ - reach_);
    });
  }

  // The rule as it is stepped: UNTIL, when it is an instant, as the same wall-clock time
  // as the occurrences it bounds.
  icalrecurrencetype wallClockRule(icalrecurrencetype rule) const {
    if (!utcSeries_ && !series_.dtstart.is_date && rule.until.year != 0 && !rule.until.is_date &&
        icaltime_is_utc(rule.until)) {
      const std::int64_t until = unixFromCivil(civilOf(rule.until));
      rule.until = withLibicalLocked([&]() ZR_REQUIRES(libicalMutex()) { return wallClockAs(wallStart_, zone_, until); });
    }
    return rule;
  }

  // An iterator of the rule started as near the period as the rule allows; null when
  // libical makes none. *last becomes the latest start the rule is known to reach: once
  // the iterator runs out, no occurrence starts after it.
  IcalRecurIteratorPtr iteratorNearPeriod(const icalrecurrencetype& rule, std::int64_t* last) const {
    *last = event_.start;
    const bool periodIsLater = from_ - reach_ > event_.start;
    icaltimetype firstStart = wallStart_;
    if (periodIsLater) {
      if (auto aligned = alignedStart(rule, wallStart_, wallClockOfEarliestReach())) {
        firstStart = *aligned;
        *last = from_ - reach_;
      }
    }
    IcalRecurIteratorPtr it(icalrecur_iterator_new(rule, firstStart));
    if (!it) return nullptr;
    if (*last == event_.start && canStartLate(rule) && periodIsLater) {
      icaltimetype late = wallClockOfEarliestReach();
      if (utcSeries_) late.zone = icaltimezone_get_utc_timezone();
      if (icalrecur_iterator_set_start(it.get(), late)) {
        // Occurrences before the late start were not seen: an iterator that runs out
        // at once says only that the rule ended before it.
        *last = from_ - reach_;
      } else {
        it.reset(icalrecur_iterator_new(rule, wallStart_));
      }
    }
    return it;
  }

  void followRule(std::size_t r) {
    icalrecurrencetype rule = withLibicalLocked([&]() ZR_REQUIRES(libicalMutex()) { return expandedRule(series_.rules[r]); });
    // The rule ended before the period.
    if (withLibicalLocked([&]() ZR_REQUIRES(libicalMutex()) { return series_.ruleEnds[r] && *series_.ruleEnds[r] + reach_ < from_; })) return;
    rule = wallClockRule(rule);
    std::int64_t last = 0;
    IcalRecurIteratorPtr it = iteratorNearPeriod(rule, &last);
    if (!it) return;
    for (long steps = 0; steps < kMaximumRuleSteps; ++steps) {
      icaltimetype t = icalrecur_iterator_next(it.get());
      if (icaltime_is_null_time(t) || !inCalendarRange(t)) {
        withLibicalLocked([&]() ZR_REQUIRES(libicalMutex()) { series_.ruleEnds[r] = last; });
        break;
      }
      std::int64_t start = instant(t);
      last = start;
      if (start >= until_) break;
      consider(start, endOf(t, start));
    }
  }

  const StoredEvent& event_;
  const StoredEvent::Series& series_;
  const std::int64_t from_, to_;
  const RuleOccurrenceSink& emit_;
  // Occurrences that start this long before the period cannot reach into it.
  std::int64_t reach_ = 0;
  // Occurrences starting at or after this cannot be moved into the period.
  std::int64_t until_ = 0;
  const bool utcSeries_ = !series_.dtstart.is_date && icaltime_is_utc(series_.dtstart);
  const icaltimezone* const zone_ = wallClockZone(series_.dtstart);
  icaltimetype wallStart_ = series_.dtstart;
  std::set<std::int64_t> seen_;
};

}  // namespace

struct CalendarFile::PeriodMemo {
  std::int64_t from = 0, to = 0;
  std::optional<std::string> localZone;  // TZ, when a series of the file is read in it
  std::vector<FileOccurrence> found;     // numbered 0, by start then position
  std::vector<std::size_t> unkept;       // the series that found too many to keep
  // Copies of the details the occurrences show, made in the order the occurrences
  // reach them: replayed in start order, they are read from memory in order, where the
  // file's own lie anywhere in a large index (it is laid out as the file was written).
  std::vector<std::shared_ptr<const EKEvent::Details>> laidOut;
};

namespace {

const std::shared_ptr<const EKEvent::Details>& detailsOf(const StoredEvent& e, std::ptrdiff_t change) {
  return change < 0 ? e.details : e.series->futureChanges[static_cast<std::size_t>(change)].details;
}

FileOccurrence occurrenceOf(const StoredEvent& e, std::int64_t start, std::int64_t end,
                            const std::shared_ptr<const EKEvent::Details>& details, std::uint32_t calendar) {
  return {start, end, &details, details.get(), e.position, calendar, e.allDay};
}

void expandSeries(const StoredEvent& e, std::int64_t from, std::int64_t to, std::uint32_t calendar,
                  std::vector<FileOccurrence>& found) {
  SeriesExpansion(e, from, to, [&](std::int64_t start, std::int64_t end, std::ptrdiff_t change) {
    found.push_back(occurrenceOf(e, start, end, detailsOf(e, change), calendar));
  }).run();
}

bool memoServes(const CalendarFile::PeriodMemo& memo, std::int64_t from, std::int64_t to) {
  return memo.from == from && memo.to == to && (!memo.localZone || *memo.localZone == localZoneNow());
}

// A file of single events only smaller than this is searched event by event: a vdir
// item's memo would cost more than looking at its event (and at its memo's lock).
constexpr std::size_t kSmallestFileWithMemo = 64;

// Runs shorter than this are sorted with the loose occurrences instead of merged.
constexpr std::size_t kShortestMergedRun = 256;

bool worthAMemo(const CalendarFile& file) {
  if (file.events.size() >= kSmallestFileWithMemo) return true;
  return std::any_of(file.events.begin(), file.events.end(), [](const StoredEvent& e) { return e.series != nullptr; });
}

bool inFileOrder(const FileOccurrence& a, const FileOccurrence& b) {
  if (a.start != b.start) return a.start < b.start;
  return a.position < b.position;
}

// Points the memo's occurrences at copies of their details made one after the other,
// when the copies take no more than a quarter of the file's details.
void layOutDetails(CalendarFile::PeriodMemo& memo, std::size_t events) {
  std::unordered_map<const EKEvent::Details*, std::size_t> copyOf;
  for (const FileOccurrence& o : memo.found) {
    copyOf.try_emplace(o.texts, copyOf.size());
    if (copyOf.size() * 4 > events) return;
  }
  memo.laidOut.resize(copyOf.size());
  for (FileOccurrence& o : memo.found) {
    auto& copy = memo.laidOut[copyOf[o.texts]];
    if (!copy) copy = std::make_shared<EKEvent::Details>(*o.texts);
    o.details = &copy;
    o.texts = copy.get();
  }
}

// The file's occurrences in the period, as a memo; the occurrences of series that find
// too many to keep go to loose instead, numbered with calendar.
std::shared_ptr<CalendarFile::PeriodMemo> memoOf(const CalendarFile& file, std::int64_t from, std::int64_t to,
                                                 std::uint32_t calendar, std::vector<FileOccurrence>& loose) {
  auto made = std::make_shared<CalendarFile::PeriodMemo>();
  made->from = from;
  made->to = to;
  for (std::size_t i = 0; i < file.events.size(); ++i) {
    const StoredEvent& e = file.events[i];
    if (!e.series) {
      if (overlaps(e.start, e.end, from, to)) made->found.push_back(occurrenceOf(e, e.start, e.end, e.details, 0));
      continue;
    }
    if (!made->localZone && readsLocalZone(*e.series)) made->localZone = localZoneNow();
    const std::size_t before = made->found.size();
    expandSeries(e, from, to, 0, made->found);
    if (made->found.size() - before > kMaximumMemoOccurrences) {
      for (auto o = made->found.begin() + static_cast<std::ptrdiff_t>(before); o != made->found.end(); ++o) {
        loose.push_back(*o);
        loose.back().calendar = calendar;
      }
      made->found.resize(before);
      made->unkept.push_back(i);
    }
  }
  std::sort(made->found.begin(), made->found.end(), inFileOrder);
  layOutDetails(*made, file.events.size());
  return made;
}

}  // namespace

void expandEvent(const StoredEvent& e, std::int64_t from, std::int64_t to, const OccurrenceSink& emit) {
  if (!e.series) {
    if (overlaps(e.start, e.end, from, to)) emit(e.start, e.end, e.details);
    return;
  }
  SeriesExpansion(e, from, to, [&](std::int64_t start, std::int64_t end, std::ptrdiff_t change) {
    emit(start, end, detailsOf(e, change));
  }).run();
}

void appendOccurrences(const CalendarFile& file, std::uint32_t calendar, std::int64_t from, std::int64_t to,
                       FoundOccurrences& found) {
  if (!worthAMemo(file)) {  // a few single events
    for (const StoredEvent& e : file.events) {
      if (overlaps(e.start, e.end, from, to)) found.loose.push_back(occurrenceOf(e, e.start, e.end, e.details, calendar));
    }
    return;
  }
  std::shared_ptr<const CalendarFile::PeriodMemo> memo;
  {
    MutexLock lock(expansionMemoMutex());
    memo = file.periodMemo;
  }
  if (memo && memoServes(*memo, from, to)) {
    for (std::size_t i : memo->unkept) expandSeries(file.events[i], from, to, calendar, found.loose);
  } else {
    memo = memoOf(file, from, to, calendar, found.loose);
    MutexLock lock(expansionMemoMutex());
    file.periodMemo = memo;
  }
  const bool merged = memo->found.size() >= kShortestMergedRun;
  if (merged) {
    found.runs.push_back({memo->found.data(), memo->found.data() + memo->found.size(), calendar});
  } else {
    for (const FileOccurrence& o : memo->found) {
      found.loose.push_back(o);
      found.loose.back().calendar = calendar;
    }
  }
  // Occurrences that point at the file's own details need only the file.
  if (merged || !memo->laidOut.empty()) found.memos.push_back(std::move(memo));
}

namespace {

// The next occurrence of a run in a merge, with the calendar number it is given.
struct RunHead {
  const FileOccurrence* at;
  const FileOccurrence* end;
  std::optional<std::uint32_t> calendar;  // absent for occurrences numbered already
  std::uint32_t calendarNow() const { return calendar ? *calendar : at->calendar; }
  bool after(const RunHead& other) const {
    if (at->start != other.at->start) return at->start > other.at->start;
    const std::uint32_t mine = calendarNow(), theirs = other.calendarNow();
    if (mine != theirs) return mine > theirs;
    return at->position > other.at->position;
  }
};

// Moves the first head down the heap (earliest first) to where it belongs.
void siftDown(std::vector<RunHead>& heap) {
  std::size_t i = 0;
  for (;;) {
    std::size_t least = i;
    for (std::size_t child : {2 * i + 1, 2 * i + 2}) {
      if (child < heap.size() && heap[least].after(heap[child])) least = child;
    }
    if (least == i) return;
    std::swap(heap[i], heap[least]);
    i = least;
  }
}

}  // namespace

std::vector<FileOccurrence> inSearchOrder(FoundOccurrences& found) {
  std::sort(found.loose.begin(), found.loose.end(), [](const FileOccurrence& a, const FileOccurrence& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.calendar != b.calendar) return a.calendar < b.calendar;
    return a.position < b.position;
  });
  if (found.runs.empty()) return std::move(found.loose);
  // The loose occurrences take part as one more run.
  std::vector<RunHead> heap;
  std::size_t total = found.loose.size();
  for (const auto& run : found.runs) {
    heap.push_back({run.begin, run.end, run.calendar});
    total += static_cast<std::size_t>(run.end - run.begin);
  }
  if (!found.loose.empty()) heap.push_back({found.loose.data(), found.loose.data() + found.loose.size(), std::nullopt});
  std::make_heap(heap.begin(), heap.end(), [](const RunHead& a, const RunHead& b) { return a.after(b); });
  std::vector<FileOccurrence> ordered;
  ordered.reserve(total);
  while (!heap.empty()) {
    RunHead& first = heap.front();
    ordered.push_back(*first.at);
    ordered.back().calendar = first.calendarNow();
    if (++first.at == first.end) {
      first = heap.back();
      heap.pop_back();
    }
    siftDown(heap);
  }
  return ordered;
}

}  // namespace zrkeel::platform::eventkit

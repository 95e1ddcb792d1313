#include "platform/eventkit/detail/CalendarFile.h"

#include "platform/eventkit/detail/CalendarTime.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The occurrences of stored events in a period: libical's recurrence iterator started
// as near the period as the rule allows, THISANDFUTURE overrides applied, and what the
// last expansion of a series found kept for a repeated search of the same period.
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

// The rule to step. Requires libicalMutex.
icalrecurrencetype expandedRule(const StoredEvent::Series::Rule& rule) {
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

struct StoredEvent::Series::Memo {
  std::int64_t from = 0, to = 0;
  std::optional<std::string> localZone;  // TZ, for series read in the local zone
  struct Found {
    std::int64_t start, end;
    std::ptrdiff_t change;  // the FutureChange whose texts it shows, or -1
  };
  std::vector<Found> found;
};

std::mutex& expansionMemoMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

namespace {

// An expansion finding more than this keeps no memo: a search over decades of a daily
// series would hold its whole answer.
constexpr std::size_t kMaximumMemoOccurrences = 1024;

// What the local zone is, for series whose times are read in it.
std::optional<std::string> localZoneOf(const StoredEvent::Series& e) {
  if (!e.dtstart.is_date && (icaltime_is_utc(e.dtstart) || e.dtstart.zone)) return std::nullopt;
  const char* tz = std::getenv("TZ");
  return std::string(tz ? tz : "\x01");  // unset differs from every value
}

void expandRules(const StoredEvent& event, std::int64_t from, std::int64_t to,
                 const std::function<void(std::int64_t, std::int64_t, std::ptrdiff_t)>& emit);

}  // namespace

void expandEvent(const StoredEvent& e, std::int64_t from, std::int64_t to, const OccurrenceSink& emit) {
  if (!e.series) {
    if (overlaps(e.start, e.end, from, to)) emit(e.start, e.end, e.details);
    return;
  }
  const StoredEvent::Series& series = *e.series;
  auto detailsOf = [&](std::ptrdiff_t change) -> const std::shared_ptr<const EKEvent::Details>& {
    return change < 0 ? e.details : series.futureChanges[static_cast<std::size_t>(change)].details;
  };
  std::optional<std::string> localZone = localZoneOf(series);
  std::shared_ptr<const StoredEvent::Series::Memo> memo;
  {
    std::lock_guard lock(expansionMemoMutex());
    memo = series.memo;
  }
  if (memo && memo->from == from && memo->to == to && memo->localZone == localZone) {
    for (const auto& f : memo->found) emit(f.start, f.end, detailsOf(f.change));
    return;
  }
  auto made = std::make_shared<StoredEvent::Series::Memo>();
  made->from = from;
  made->to = to;
  made->localZone = std::move(localZone);
  expandRules(e, from, to, [&](std::int64_t start, std::int64_t end, std::ptrdiff_t change) {
    if (made->found.size() <= kMaximumMemoOccurrences) made->found.push_back({start, end, change});
    emit(start, end, detailsOf(change));
  });
  if (made->found.size() > kMaximumMemoOccurrences) return;
  std::lock_guard lock(expansionMemoMutex());
  series.memo = std::move(made);
}

namespace {

void expandRules(const StoredEvent& event, std::int64_t from, std::int64_t to,
                 const std::function<void(std::int64_t, std::int64_t, std::ptrdiff_t)>& emit) {
  const StoredEvent::Series& e = *event.series;
  std::set<std::int64_t> seen;
  auto consider = [&](std::int64_t start, std::int64_t end) {
    if (std::binary_search(e.excluded.begin(), e.excluded.end(), start)) return;
    // The last THISANDFUTURE override before the occurrence decides what it is.
    auto change = std::upper_bound(e.futureChanges.begin(), e.futureChanges.end(), start,
                                   [](std::int64_t s, const StoredEvent::Series::FutureChange& c) { return s <= c.from; });
    const StoredEvent::Series::FutureChange* future = change == e.futureChanges.begin() ? nullptr : &*std::prev(change);
    std::int64_t shownStart = future ? start + future->shift : start;
    std::int64_t shownEnd = future ? shownStart + future->length : end;
    if (!overlaps(shownStart, shownEnd, from, to)) return;
    if (!seen.insert(start).second) return;
    emit(shownStart, shownEnd, future ? future - e.futureChanges.data() : -1);
  };
  auto endOf = [&](const icaltimetype& t, std::int64_t start) {
    return e.dtstart.is_date ? dateEnd(t, e.durationDays) : start + e.durationSeconds;
  };
  // DTSTART is always the first occurrence, whether or not the rules produce it.
  consider(event.start, event.end);
  // Occurrences that start this long before the period cannot reach into it.
  std::int64_t reach = (e.dtstart.is_date ? std::int64_t{e.durationDays} * 86400 : e.durationSeconds) + 2 * 86400;
  std::int64_t moved = 0;  // how far THISANDFUTURE overrides move occurrences, either way
  for (const auto& change : e.futureChanges) moved = std::max({moved, change.shift, -change.shift, change.length});
  reach += moved;
  const std::int64_t until = to + moved;  // occurrences starting later cannot be moved into the period
  // Rules are followed in wall-clock time without a zone, each occurrence then read in
  // the series' zone: stepping in zoned time would carry a time moved out of a
  // daylight-saving gap on to the later occurrences.
  const bool utcSeries = !e.dtstart.is_date && icaltime_is_utc(e.dtstart);
  const icaltimezone* zone = wallClockZone(e.dtstart);
  icaltimetype wallStart = e.dtstart;
  if (!utcSeries) wallStart.zone = nullptr;
  // libical's zones fill caches as they answer: conversions hold the lock, one at a time,
  // and the rules are stepped without it (in wall-clock time they touch no zone), so a
  // long expansion never holds up a save or another search.
  auto locked = [](auto&& work) {
    std::lock_guard lock(libicalMutex());
    return work();
  };
  auto instant = [&](const icaltimetype& t) {
    if (utcSeries) return unixFromCivil(civilOf(t));
    if (!zone) return instantOfLocalTime(civilOf(t), nullptr);
    return locked([&] { return instantOfLocalTime(civilOf(t), zone); });
  };
  locked([&] { e.ruleEnds.resize(e.rules.size()); });
  for (std::size_t r = 0; r < e.rules.size(); ++r) {
    icalrecurrencetype rule = locked([&] { return expandedRule(e.rules[r]); });
    // The rule ended before the period.
    if (locked([&] { return e.ruleEnds[r] && *e.ruleEnds[r] + reach < from; })) continue;
    if (!utcSeries && !e.dtstart.is_date && rule.until.year != 0 && !rule.until.is_date &&
        icaltime_is_utc(rule.until)) {
      // UNTIL is an instant: the same wall-clock time as the occurrences it bounds.
      rule.until = locked([&] { return wallClockAs(wallStart, zone, unixFromCivil(civilOf(rule.until))); });
    }
    // The latest start the rule is known to reach; once the iterator runs out, no
    // occurrence starts after it.
    std::int64_t last = event.start;
    icaltimetype firstStart = wallStart;
    if (from - reach > event.start) {
      icaltimetype late = locked([&] {
        return wallClockAs(wallStart, utcSeries ? icaltimezone_get_utc_timezone() : zone, from - reach);
      });
      if (auto aligned = alignedStart(rule, wallStart, late)) {
        firstStart = *aligned;
        last = from - reach;
      }
    }
    icalrecur_iterator* it = icalrecur_iterator_new(rule, firstStart);
    if (!it) continue;
    if (last == event.start && canStartLate(rule) && from - reach > event.start) {
      icaltimetype late = locked([&] {
        return wallClockAs(wallStart, utcSeries ? icaltimezone_get_utc_timezone() : zone, from - reach);
      });
      if (utcSeries) late.zone = icaltimezone_get_utc_timezone();
      if (icalrecur_iterator_set_start(it, late)) {
        // Occurrences before the late start were not seen: an iterator that runs out
        // at once says only that the rule ended before it.
        last = from - reach;
      } else {
        icalrecur_iterator_free(it);
        it = icalrecur_iterator_new(rule, wallStart);
        if (!it) continue;
      }
    }
    for (long steps = 0; steps < kMaximumRuleSteps; ++steps) {
      icaltimetype t = icalrecur_iterator_next(it);
      if (icaltime_is_null_time(t) || !inCalendarRange(t)) {
        locked([&] { e.ruleEnds[r] = last; });
        break;
      }
      std::int64_t start = instant(t);
      last = start;
      if (start >= until) break;
      consider(start, endOf(t, start));
    }
    icalrecur_iterator_free(it);
  }
  for (const auto& [start, end] : e.extraDates) consider(start, end);
}

}  // namespace

}  // namespace zrkeel::platform::eventkit

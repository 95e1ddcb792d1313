#include "platform/eventkit/detail/CalendarFile.h"

#include "platform/eventkit/detail/CalendarParsing.h"
#include "platform/eventkit/detail/CalendarText.h"
#include "platform/eventkit/detail/CalendarTime.h"
#include "platform/eventkit/detail/RecurrenceRuleCheck.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace zrkeel::platform::eventkit {
namespace {

// Whether each field of the time is in its range (libical's own check stops at 3000).
bool isValidTime(const icaltimetype& t) {
  if (!inCalendarRange(t) || t.month < 1 || t.month > 12 || t.day < 1 || t.day > icaltime_days_in_month(t.month, t.year)) {
    return false;
  }
  return t.is_date || (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second <= 60);
}

// The property's time with the zone its TZID names attached.
icaltimetype zoned(icaltimetype t, icalproperty* property, const ZoneTable& zones) {
  if (t.is_date || icaltime_is_utc(t) || icaltime_is_null_time(t)) return t;
  if (icalparameter* p = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
    if (icaltimezone* zone = zones.resolve(icalparameter_get_tzid(p))) t.zone = zone;
  }
  return t;
}

std::optional<std::string> text(const char* s) {
  if (!s) return std::nullopt;
  return std::string(s);
}

// The participants a file names, by name and address: a calendar names the same few
// organizers over and over, and a participant is immutable, so its events share one.
using Participants = ParticipantList;

std::shared_ptr<EKParticipant> organizerOf(icalcomponent* event, Participants& known) {
  icalproperty* p = icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY);
  if (!p) return nullptr;
  std::optional<std::string> name;
  if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER)) {
    if (const char* value = icalparameter_get_cn(cn); value && *value) name = value;
  }
  auto [it, added] = known.try_emplace({std::move(name), text(icalproperty_get_organizer(p))});
  if (added) it->second = std::make_shared<EKParticipant>(it->first.first, it->first.second);
  return it->second;
}

// The zones a file's times are in, by TZID ("" for UTC): a file names the same few
// zones over and over, and a zone is immutable, so its events share one.
using TimeZones = std::map<std::string, std::shared_ptr<NSTimeZone>>;

// The zone of a time read from the property: its TZID's (or the location libical gives
// the zone it resolved, for prefixed TZIDs) when the zone database names it, UTC for
// UTC times, none for dates and floating times.
std::shared_ptr<NSTimeZone> timeZoneOf(const icaltimetype& t, icalproperty* property, TimeZones& known)
    ZR_REQUIRES(libicalMutex()) {
  if (t.is_date) return nullptr;
  std::string tzid;
  if (!icaltime_is_utc(t)) {
    icalparameter* p = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* value = p ? icalparameter_get_tzid(p) : nullptr;
    if (!value || !*value) return nullptr;  // floating
    tzid = value;
  }
  auto [it, added] = known.try_emplace(tzid);
  if (!added) return it->second;
  if (tzid.empty()) {
    it->second = NSTimeZone::timeZoneWithName("UTC");
  } else if (!(it->second = NSTimeZone::timeZoneWithName(tzid)) && t.zone) {
    if (const char* location = icaltimezone_get_location(const_cast<icaltimezone*>(t.zone))) {
      it->second = NSTimeZone::timeZoneWithName(std::string(location));
    }
  }
  return it->second;
}

std::optional<std::string> calendarName(icalcomponent* calendar) {
  for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
    const char* name = icalproperty_get_x_name(p);
    const char* value = icalproperty_get_x(p);
    if (name && value && *value && g_ascii_strcasecmp(name, "X-WR-CALNAME") == 0) return std::string(value);
  }
  return std::nullopt;
}

int daysBetween(const icaltimetype& a, const icaltimetype& b) {
  // Whole days between two dates, independent of zones.
  GDatePtr da(g_date_new_dmy(static_cast<GDateDay>(a.day), static_cast<GDateMonth>(a.month),
                             static_cast<GDateYear>(a.year)));
  GDatePtr db(g_date_new_dmy(static_cast<GDateDay>(b.day), static_cast<GDateMonth>(b.month),
                             static_cast<GDateYear>(b.year)));
  return (g_date_valid(da.get()) && g_date_valid(db.get())) ? g_date_days_between(da.get(), db.get()) : 0;
}

bool sameTime(const icaltimetype& a, const icaltimetype& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second && a.is_date == b.is_date && a.is_daylight == b.is_daylight && a.zone == b.zone;
}

// Field by field: the struct has padding, and copies need not carry it.
bool sameRule(const icalrecurrencetype& a, const icalrecurrencetype& b) {
  auto sameArray = [](const auto& x, const auto& y) { return std::memcmp(x, y, sizeof x) == 0; };
  return a.freq == b.freq && sameTime(a.until, b.until) && a.count == b.count && a.interval == b.interval &&
         a.week_start == b.week_start && sameArray(a.by_second, b.by_second) && sameArray(a.by_minute, b.by_minute) &&
         sameArray(a.by_hour, b.by_hour) && sameArray(a.by_day, b.by_day) &&
         sameArray(a.by_month_day, b.by_month_day) && sameArray(a.by_year_day, b.by_year_day) &&
         sameArray(a.by_week_no, b.by_week_no) && sameArray(a.by_month, b.by_month) &&
         sameArray(a.by_set_pos, b.by_set_pos) && (a.rscale ? b.rscale && std::strcmp(a.rscale, b.rscale) == 0 : !b.rscale) &&
         a.skip == b.skip;
}

// The rule as its text when that reads back as the same rule, else as it is.
StoredEvent::Series::Rule compactRule(icalrecurrencetype rule) ZR_REQUIRES(libicalMutex()) {
  StoredEvent::Series::Rule compact;
  if (IcalStringPtr text{icalrecurrencetype_as_string_r(&rule)}) {
    compact.text = text.get();
    if (sameRule(icalrecurrencetype_from_string(compact.text.c_str()), rule)) return compact;
  }
  compact.text.clear();
  compact.parsed = std::make_shared<const icalrecurrencetype>(rule);
  return compact;
}

// What a RECURRENCE-ID says: which occurrence of which series the event stands for,
// and whether the later ones follow it (RANGE=THISANDFUTURE).
struct Override {
  std::string uid;
  std::int64_t start = 0;
  bool thisAndFuture = false;
};

// The texts and organizer of a VEVENT. libical trims leading white space and drops
// empty values: the text as written says exactly, and each of its texts is read once,
// so it is moved from there.
std::shared_ptr<EKEvent::Details> eventDetails(icalcomponent* component, EventText* written,
                                               Participants& participants) {
  auto details = std::make_shared<EKEvent::Details>();
  details->identifier = text(icalcomponent_get_uid(component));
  auto exactly = [written](std::optional<std::string> EventText::*field, const char* parsed) {
    if (written && written->*field) return std::move(written->*field);
    return text(parsed);
  };
  details->title = exactly(&EventText::title, icalcomponent_get_summary(component));
  details->location = exactly(&EventText::location, icalcomponent_get_location(component));
  details->notes = exactly(&EventText::notes, icalcomponent_get_description(component));
  details->organizer = organizerOf(component, participants);
  return details;
}

// How long each occurrence lasts, from DTEND, else DURATION: whole days for an all-day
// event, else seconds. A DATE without either lasts the day.
void readDuration(icalcomponent* component, const icaltimetype& start, std::int64_t startInstant,
                  const ZoneTable& zones, StoredEvent::Series& series) {
  if (icalproperty* endProperty = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)) {
    icaltimetype end = zoned(icalproperty_get_dtend(endProperty), endProperty, zones);
    if (start.is_date) {
      series.durationDays = end.is_date ? std::max(0, daysBetween(start, end)) : 1;
    } else {
      series.durationSeconds = std::max<std::int64_t>(0, toUnix(end) - startInstant);
    }
  } else if (icalproperty* d = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
    icaldurationtype duration = icalproperty_get_duration(d);
    int seconds = icaldurationtype_as_int(duration);
    if (start.is_date) {
      series.durationDays = std::max(0, seconds / 86400);
    } else {
      series.durationSeconds = std::max(0, seconds);
    }
  } else if (start.is_date) {
    series.durationDays = 1;
  }
}

// The occurrence a RECURRENCE-ID names, when the event has a UID to name its series by.
std::optional<Override> overrideNamedBy(icalproperty* recurrenceId, const ZoneTable& zones,
                                        const std::optional<std::string>& identifier) {
  icaltimetype t = zoned(icalproperty_get_recurrenceid(recurrenceId), recurrenceId, zones);
  if (!identifier || icaltime_is_null_time(t)) return std::nullopt;
  icalparameter* range = icalproperty_get_first_parameter(recurrenceId, ICAL_RANGE_PARAMETER);
  return Override{*identifier, toUnix(t), range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE};
}

void readRules(icalcomponent* component, StoredEvent::Series& series) ZR_REQUIRES(libicalMutex()) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); p;
       p = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
    icalrecurrencetype rule = icalproperty_get_rrule(p);
    // A rule that can never match is left out here, once: libical would look for its
    // first occurrence for seconds at every search.
    if (rule.freq != ICAL_NO_RECURRENCE && recurrenceRuleCanMatch(rule)) series.rules.push_back(compactRule(rule));
  }
}

// RDATE times, each lasting the series' duration, and RDATE periods.
void readExtraDates(icalcomponent* component, const ZoneTable& zones, StoredEvent::Series& series) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
    icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    if (!icaltime_is_null_time(rdate.time)) {
      icaltimetype t = zoned(rdate.time, p, zones);
      std::int64_t s = toUnix(t);
      series.extraDates.emplace_back(s, t.is_date ? dateEnd(t, series.durationDays) : s + series.durationSeconds);
    } else if (!icaltime_is_null_time(rdate.period.start)) {
      icaltimetype ps = zoned(rdate.period.start, p, zones);
      std::int64_t s = toUnix(ps);
      std::int64_t end = s + series.durationSeconds;
      if (!icaltime_is_null_time(rdate.period.end)) {
        end = toUnix(zoned(rdate.period.end, p, zones));
      } else if (!icaldurationtype_is_null_duration(rdate.period.duration)) {
        end = s + icaldurationtype_as_int(rdate.period.duration);
      }
      series.extraDates.emplace_back(s, std::max(s, end));
    }
  }
}

void readExclusions(icalcomponent* component, const ZoneTable& zones, StoredEvent::Series& series) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
    icaltimetype t = zoned(icalproperty_get_exdate(p), p, zones);
    if (!icaltime_is_null_time(t)) series.excluded.push_back(toUnix(t));
  }
}

// Reads one VEVENT; absent when it has no usable DTSTART.
std::optional<StoredEvent> readEvent(icalcomponent* component, const ZoneTable& zones, std::size_t position,
                                     std::optional<Override>* overrideOf, EventText* written,
                                     Participants& participants, TimeZones& timeZones) ZR_REQUIRES(libicalMutex()) {
  icalproperty* startProperty = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
  if (!startProperty) return std::nullopt;
  icaltimetype start = zoned(icalproperty_get_dtstart(startProperty), startProperty, zones);
  if (icaltime_is_null_time(start) || !isValidTime(start)) return std::nullopt;

  StoredEvent e;
  StoredEvent::Series series;
  auto details = eventDetails(component, written, participants);
  details->timeZone = timeZoneOf(start, startProperty, timeZones);
  e.details = std::move(details);
  e.position = position;
  e.allDay = start.is_date;
  e.start = toUnix(start);
  readDuration(component, start, e.start, zones, series);
  e.end = start.is_date ? dateEnd(start, series.durationDays) : e.start + series.durationSeconds;

  if (icalproperty* rid = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
    if (auto named = overrideNamedBy(rid, zones, e.details->identifier)) *overrideOf = std::move(named);
    return e;  // an override is a single event of its own
  }
  readRules(component, series);
  readExtraDates(component, zones, series);
  readExclusions(component, zones, series);
  if (!series.rules.empty() || !series.extraDates.empty()) {
    series.dtstart = start;
    e.series = std::make_unique<StoredEvent::Series>(std::move(series));
  }
  return e;
}

}  // namespace

Mutex& libicalMutex() {
  static auto* mutex = new Mutex();
  return *mutex;
}

FileSignature signatureFrom(const struct stat& st) {
  FileSignature s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return s;
}

std::optional<FileSignature> signatureOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return signatureFrom(st);
}

void ZoneTable::add(icalcomponent* vtimezone) {
  IcalZonePtr zone(icaltimezone_new());
  if (!zone) return;
  IcalComponentPtr copy(icalcomponent_new_clone(vtimezone));
  if (!icaltimezone_set_component(zone.get(), copy.get())) return;  // refused (no TZID): the zone did not take it
  copy.release();  // the zone's now
  const char* tzid = icaltimezone_get_tzid(zone.get());
  if (!tzid || zones_.count(tzid)) return;
  std::string key(tzid);
  zones_.emplace(std::move(key), std::move(zone));
}

icaltimezone* ZoneTable::resolve(const char* tzid) const {
  if (!tzid || !*tzid) return nullptr;
  if (auto it = zones_.find(tzid); it != zones_.end()) return it->second.get();
  if (icaltimezone* zone = icaltimezone_get_builtin_timezone_from_tzid(tzid)) return zone;
  return icaltimezone_get_builtin_timezone(tzid);
}

std::string titleFromFileName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() > 4 && g_ascii_strcasecmp(name.c_str() + name.size() - 4, ".ics") == 0) name.resize(name.size() - 4);
  return name;
}

std::string whyFileWasLeftOut(const std::string& path, const FileSignature& signature, std::uint64_t limit) {
  if (signature.size > limit) {
    return "larger than the " + std::to_string(limit >> 20) + " MiB a calendar " +
           (limit == kLargestItemFile ? "item" : "file") + " may have (" + std::to_string(signature.size >> 20) +
           " MiB)";
  }
  if (::access(path.c_str(), R_OK) != 0) return std::string("cannot be read: ") + std::strerror(errno);
  return "not an iCalendar calendar the store can read";
}

std::shared_ptr<CalendarFile> readCalendarFile(const std::string& path, bool folderWritable) {
  GCharPtr contents;
  gsize length = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) > kLargestCalendarFile) return nullptr;
  if (!g_file_get_contents(path.c_str(), outParam(contents), &length, nullptr)) return nullptr;
  std::string data(contents.get(), length);
  contents.reset();
  return parseCalendarText(path, data, nullptr, folderWritable);
}

namespace {

// Gathers the events of one file as its VEVENTs are read, and ties each series to its
// overrides at the end.
class EventGatherer {
 public:
  EventGatherer(CalendarFile& file, CalendarText& scanned, Participants* shared = nullptr)
      : file_(file), scanned_(scanned), participants_(shared ? *shared : own_) {
    file_.events.reserve(scanned_.events.size());
  }

  // The next VEVENT of the text, the ordinal-th.
  void add(icalcomponent* c) ZR_REQUIRES(libicalMutex()) {
    EventText* written = textOf(c, ordinal_++);
    if (written && written->malformedTime) {
      file_.writable = false;  // never rewritten around an event it cannot read
      ++position_;
      return;
    }
    std::optional<Override> overrideOf;
    if (auto e = readEvent(c, *file_.zones, position_++, &overrideOf, written, participants_, timeZones_)) {
      if (overrideOf) {
        overridden_[overrideOf->uid].push_back(overrideOf->start);
        if (overrideOf->thisAndFuture) {
          futures_[overrideOf->uid].push_back(
              {overrideOf->start, e->start - overrideOf->start, e->end - e->start, e->details});
        }
      }
      file_.events.push_back(std::move(*e));
    }
  }

  // Gives each series its overrides.
  void finish() {
    for (StoredEvent& e : file_.events) {
      if (!e.series) continue;
      StoredEvent::Series& series = *e.series;
      if (e.details->identifier) {
        if (auto it = overridden_.find(*e.details->identifier); it != overridden_.end()) {
          series.excluded.insert(series.excluded.end(), it->second.begin(), it->second.end());
        }
        if (auto it = futures_.find(*e.details->identifier); it != futures_.end()) {
          series.futureChanges = std::move(it->second);
          std::sort(series.futureChanges.begin(), series.futureChanges.end(),
                    [](const auto& a, const auto& b) { return a.from < b.from; });
        }
      }
      std::sort(series.excluded.begin(), series.excluded.end());
    }
  }

 private:
  // The text's own account of the ordinal-th VEVENT, when it is the same event libical read.
  EventText* textOf(icalcomponent* c, std::size_t ordinal) const {
    EventText* written = ordinal < scanned_.events.size() ? &scanned_.events[ordinal] : nullptr;
    const char* uid = icalcomponent_get_uid(c);
    if (written && !(written->uid ? uid && unescapeText(*written->uid) == uid : !uid)) written = nullptr;
    return written;
  }

  CalendarFile& file_;
  CalendarText& scanned_;
  std::map<std::string, std::vector<std::int64_t>> overridden_;  // UID -> RECURRENCE-ID starts
  std::map<std::string, std::vector<StoredEvent::Series::FutureChange>> futures_;  // UID -> THISANDFUTURE overrides
  Participants own_;
  Participants& participants_;
  TimeZones timeZones_;
  std::size_t position_ = 0;
  std::size_t ordinal_ = 0;  // of the VEVENT among those of the text
};

// From this size on, a text of one calendar is read event by event.
constexpr std::size_t kEventByEventSize = 64 * 1024;

// Reads a text of one calendar event by event: the calendar without its events first
// (its properties and time zones), then each event's lines alone, parsed and read before
// the next, so the file's whole tree is never held at once. The name of the calendar and
// the number of damaged lines go to the out parameters; false, with nothing read, when
// libical reads some part otherwise than as one calendar and its events.
bool readEventByEvent(CalendarFile& file, CalendarText& scanned, std::optional<std::string>* name, int* damaged) {
  std::string shell;
  std::size_t from = 0;
  for (const EventText& e : scanned.events) {
    shell.append(scanned.folded, from, e.begin - from);
    from = e.end;
  }
  shell.append(scanned.folded, from);
  IcalComponentPtr calendar(parseCalendar(shell));
  if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT) return false;
  EventGatherer gatherer(file, scanned);
  {
    MutexLock lock(libicalMutex());
    *damaged = damagedLines(calendar.get());
    *name = calendarName(calendar.get());
    for (icalcomponent* z = icalcomponent_get_first_component(calendar.get(), ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(calendar.get(), ICAL_VTIMEZONE_COMPONENT)) {
      file.zones->add(z);
    }
  }
  for (const EventText& e : scanned.events) {
    // Parsing touches no state but the new tree: outside the lock.
    IcalComponentPtr event(parseCalendar(std::string_view(scanned.folded).substr(e.begin, e.end - e.begin)));
    if (!event || icalcomponent_isa(event.get()) != ICAL_VEVENT_COMPONENT) return false;
    MutexLock lock(libicalMutex());
    *damaged += damagedLines(event.get());
    gatherer.add(event.get());
  }
  gatherer.finish();
  return true;
}

// Reads the text as libical's one tree: for texts of several calendars, or components
// that do not end where they should. False when libical finds no calendar in it.
bool readAsOneTree(CalendarFile& file, CalendarText& scanned, const std::string& data,
                   std::optional<std::string>* name) {
  IcalComponentPtr root(parseCalendar(scanned.folded));
  std::string().swap(scanned.folded);
  if (!root) return false;
  MutexLock lock(libicalMutex());
  std::vector<icalcomponent*> calendars;
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    calendars.push_back(root.get());
  } else if (icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
      calendars.push_back(c);
    }
  }
  if (calendars.empty()) return false;
  file.writable = calendars.size() == 1 && calendars[0] == root.get() && readWhole(data, root.get());
  *name = calendarName(calendars[0]);
  EventGatherer gatherer(file, scanned);
  for (icalcomponent* calendar : calendars) {
    for (icalcomponent* z = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
      file.zones->add(z);
    }
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
      gatherer.add(c);
    }
  }
  gatherer.finish();
  return true;
}

// Ties the events to the file's calendar: readEvent made their details as non-const
// objects, not yet handed out.
void giveEventsTo(CalendarFile& file) {
  for (StoredEvent& e : file.events) std::const_pointer_cast<EKEvent::Details>(e.details)->calendar = file.calendar;
}

}  // namespace

std::shared_ptr<CalendarFile> parseCalendarText(const std::string& path, const std::string& data,
                                                const std::shared_ptr<EKCalendar>& owner, bool folderWritable) {
  if (data.find('\0') != std::string::npos) return nullptr;  // not a text file

  CalendarText scanned = scanCalendarText(data);
  auto newFile = [&] {
    auto file = std::make_shared<CalendarFile>();
    file->path = path;
    file->zones = std::make_unique<ZoneTable>();
    return file;
  };
  std::shared_ptr<CalendarFile> file;
  std::optional<std::string> name;
  // A small text's tree is small: one parse of it all is quicker than one per event.
  if (scanned.eventsStandAlone && data.size() >= kEventByEventSize) {
    file = newFile();
    int damaged = 0;
    if (readEventByEvent(*file, scanned, &name, &damaged)) {
      std::size_t first = 0, lastLine = 0;
      file->writable = file->writable && damaged == 0 && calendarBounds(data, &first, &lastLine);
    } else {
      file = nullptr;
    }
  }
  if (!file) {
    file = newFile();
    if (!readAsOneTree(*file, scanned, data, &name)) return nullptr;
  }
  file->calendar = owner ? owner
                         : std::make_shared<EKCalendar>(name.value_or(titleFromFileName(path)), path,
                                                        EKCalendarLayoutFile, file->writable && folderWritable);
  giveEventsTo(*file);
  file->digest = digestOf(data);
  return file;
}

std::shared_ptr<CalendarFile> calendarFromComponents(const std::vector<icalcomponent*>& events,
                                                     std::unique_ptr<ZoneTable> zones,
                                                     const std::shared_ptr<EKCalendar>& owner,
                                                     ParticipantList& participants) {
  auto file = std::make_shared<CalendarFile>();
  file->zones = std::move(zones);
  file->calendar = owner;
  CalendarText none;  // no text of their own: the texts are the components'
  EventGatherer gatherer(*file, none, &participants);
  for (icalcomponent* c : events) {
    if (c && icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT) gatherer.add(c);
  }
  gatherer.finish();
  giveEventsTo(*file);
  return file;
}

}  // namespace zrkeel::platform::eventkit

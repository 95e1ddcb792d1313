#include "platform/eventkit/detail/CalendarSave.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/detail/OwnedHandles.h"
#include "platform/eventkit/detail/CalendarFile.h"
#include "platform/eventkit/detail/CalendarParsing.h"
#include "platform/eventkit/detail/CalendarText.h"
#include "platform/eventkit/detail/CalendarTime.h"
#include "platform/eventkit/detail/DurableWrite.h"

namespace zrkeel::platform::eventkit {
namespace {

// A DTSTART or DTEND property of a UTC time, a wall-clock time of the zone named by the
// TZID, or a date, made from its text: libical's typed constructors write years after
// 3000 as zeros.
icalproperty* timeProperty(const char* name, const icaltimetype& t, const std::string* tzid) {
  char text[64];
  if (t.is_date) {
    std::snprintf(text, sizeof text, "%s;VALUE=DATE:%04d%02d%02d", name, t.year, t.month, t.day);
  } else {
    std::snprintf(text, sizeof text, ":%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, tzid ? "" : "Z");
    return icalproperty_new_from_string((std::string(name) + (tzid ? ";TZID=" + *tzid : "") + text).c_str());
  }
  return icalproperty_new_from_string(text);
}

// The zone a timed event's times are written in, when they are not written in UTC.
const icaltimezone* writtenZone(const NewEvent& event, const icaltimezone* own) {
  if (event.allDay || !event.timeZone) return nullptr;
  if (own) return own;
  const icaltimezone* builtin = icaltimezone_get_builtin_timezone(event.timeZone->c_str());
  return builtin == icaltimezone_get_utc_timezone() ? nullptr : builtin;
}

}  // namespace

std::string calendarFileTarget(const std::string& path) {
  if (MallocPtr<char> real{::realpath(path.c_str(), nullptr)}) return real.get();
  return path;
}

bool calendarFileTakesNewEvents(const std::string& path) {
  const std::string target = calendarFileTarget(path);
  const std::string folder = target.substr(0, target.find_last_of('/'));
  return ::access(folder.empty() ? "/" : folder.c_str(), W_OK) == 0;
}

bool folderCouldTakeNewCalendar(const std::string& folder) {
  std::string existing = folder;
  while (::access(existing.c_str(), F_OK) != 0 && errno == ENOENT) {
    const std::size_t slash = existing.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
      existing = slash == 0 ? "/" : ".";
      break;
    }
    existing.resize(slash);
  }
  return ::access(existing.c_str(), W_OK) == 0;
}

icalcomponent* newCalendarComponent(const std::optional<std::string>& title) {
  icalcomponent* root = icalcomponent_new_vcalendar();
  icalcomponent_add_property(root, icalproperty_new_version("2.0"));
  icalcomponent_add_property(root, icalproperty_new_prodid("-//ZRKeel//Calendar//EN"));
  if (title) {
    icalproperty* name = icalproperty_new_x(title->c_str());
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(root, name);
  }
  return root;
}

icalcomponent* newEventComponent(const NewEvent& event, const icaltimezone* zone) {
  icaltimezone* utc = icaltimezone_get_utc_timezone();
  // Held until it is whole: the texts made on the way may run out of memory.
  IcalComponentPtr held(icalcomponent_new_vevent());
  icalcomponent* vevent = held.get();
  icalcomponent_add_property(vevent, icalproperty_new_uid(event.identifier.c_str()));
  auto utcTime = [&](std::int64_t unix) {
    icaltimetype t = withCivil(icaltime_null_time(), civilFromUnix(unix));
    t.zone = utc;
    return t;
  };
  const icaltimezone* wallClock = writtenZone(event, zone);
  auto timeProperties = [&](const char* name, std::int64_t unix) {
    if (wallClock) {
      CivilTime local = localTimeOfInstant(unix, wallClock);
      // The wall-clock time must name this very instant when it is read back.
      if (instantOfLocalTime(local, wallClock) == unix) {
        return timeProperty(name, withCivil(icaltime_null_time(), local), &*event.timeZone);
      }
    }
    return timeProperty(name, utcTime(unix), nullptr);
  };
  icalcomponent_add_property(vevent, icalproperty_new_dtstamp(utcTime(std::time(nullptr))));
  if (event.allDay) {
    icaltimetype first = withCivil(icaltime_null_date(), localTimeOfInstant(event.start, nullptr));
    CivilTime endsAt = localTimeOfInstant(event.end, nullptr);
    icaltimetype after = withCivil(icaltime_null_date(), endsAt);
    if (endsAt.hour != 0 || endsAt.minute != 0 || endsAt.second != 0) icaltime_adjust(&after, 1, 0, 0, 0);
    if (icaltime_compare_date_only(after, first) <= 0) {
      after = first;
      icaltime_adjust(&after, 1, 0, 0, 0);
    }
    icalcomponent_add_property(vevent, timeProperty("DTSTART", first, nullptr));
    icalcomponent_add_property(vevent, timeProperty("DTEND", after, nullptr));
  } else {
    icalcomponent_add_property(vevent, timeProperties("DTSTART", event.start));
    icalcomponent_add_property(vevent, timeProperties("DTEND", event.end));
  }
  if (event.title) icalcomponent_add_property(vevent, icalproperty_new_summary(event.title->c_str()));
  if (event.location) icalcomponent_add_property(vevent, icalproperty_new_location(event.location->c_str()));
  if (event.notes) icalcomponent_add_property(vevent, icalproperty_new_description(event.notes->c_str()));
  return held.release();
}

icalcomponent* newTimeZoneComponent(const NewEvent& event) {
  auto* builtin = const_cast<icaltimezone*>(writtenZone(event, nullptr));
  icalcomponent* definition = builtin ? icaltimezone_get_component(builtin) : nullptr;
  if (!definition) return nullptr;
  icalcomponent* copy = icalcomponent_new_clone(definition);
  // From a year before the event on: the zone's whole history is kilobytes of rules
  // that no reader of this event needs.
  constexpr std::int64_t kYear = 366 * 86400;
  std::int64_t since = std::max(event.start - kYear, kEarliestCalendarSecond);
  icaltimetype from = withCivil(icaltime_null_time(), civilFromUnix(since));
  from.zone = icaltimezone_get_utc_timezone();
  icaltimezone_truncate_vtimezone(copy, from, icaltime_null_time(), 0);
  // Under the plain name, as the event's TZID has it; libical's own TZIDs carry a prefix.
  if (icalproperty* tzid = icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY)) {
    icalproperty_set_tzid(tzid, event.timeZone->c_str());
  } else {
    icalcomponent_add_property(copy, icalproperty_new_tzid(event.timeZone->c_str()));
  }
  return copy;
}

namespace {

// The calendar's own VTIMEZONE of the TZID, copied; null when it has none.
IcalComponentPtr ownTimeZone(icalcomponent* calendar, const std::string& tzid) ZR_REQUIRES(libicalMutex()) {
  for (icalcomponent* z = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); z;
       z = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
    icalproperty* p = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY);
    const char* value = p ? icalproperty_get_tzid(p) : nullptr;
    if (value && tzid == value) return IcalComponentPtr(icalcomponent_new_clone(z));
  }
  return nullptr;
}

// The text of a calendar file that is to be saved into; absent for an error, which is
// set. Only a file that holds one calendar, every part of it readable, is saved into.
// *zone gets the file's own definition of the event's zone, when it has one.
std::optional<std::string> readCalendarToSaveInto(const std::string& path, const NewEvent& event, std::string* error,
                                                  IcalComponentPtr* zone) {
  GCharPtr contents;
  gsize length = 0;
  GErrorPtr failure;
  if (!g_file_get_contents(path.c_str(), outParam(contents), &length, outParam(failure))) {
    *error = "The calendar file could not be read: " + std::string(failure->message);
    return std::nullopt;
  }
  std::string data(contents.get(), length);
  contents.reset();
  IcalComponentPtr root;
  CalendarText scanned;
  if (data.find('\0') == std::string::npos) {
    scanned = scanCalendarText(data);
    root = parseCalendar(scanned.folded);
  }
  if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
    *error = "The calendar file " + path + " is not a single iCalendar calendar; it was left unchanged";
    return std::nullopt;
  }
  bool whole = std::none_of(scanned.events.begin(), scanned.events.end(),
                            [](const EventText& e) { return e.malformedTime; });
  if (whole) {
    MutexLock lock(libicalMutex());
    whole = readWhole(data, root.get());
    if (whole && event.timeZone && !event.allDay) *zone = ownTimeZone(root.get(), *event.timeZone);
  }
  if (!whole) {
    *error = "The calendar file " + path + " holds text that could not be read as iCalendar; it was left unchanged";
    return std::nullopt;
  }
  return data;
}

// The event as iCalendar text, with the VTIMEZONE its times need unless the calendar
// has its own (ownZone): alone, or inside a new calendar of the title when one is given.
// Absent when libical cannot write it.
std::optional<std::string> eventAsICalendar(const NewEvent& event, const std::optional<std::string>& newCalendarTitle,
                                            IcalComponentPtr ownZone) {
  MutexLock lock(libicalMutex());
  IcalZonePtr zone;
  if (ownZone) {
    zone.reset(icaltimezone_new());
    if (zone && icaltimezone_set_component(zone.get(), ownZone.get())) {
      ownZone.release();  // the zone holds it now
    } else {
      zone.reset();
    }
  }
  IcalComponentPtr written(newEventComponent(event, zone.get()));
  IcalComponentPtr definition(zone ? nullptr : newTimeZoneComponent(event));
  zone.reset();
  if (newCalendarTitle) {
    icalcomponent* calendar = newCalendarComponent(newCalendarTitle);
    if (definition) icalcomponent_add_component(calendar, definition.release());
    icalcomponent_add_component(calendar, written.release());
    written.reset(calendar);
  }
  std::string ical;
  for (icalcomponent* part : {definition.get(), written.get()}) {
    if (!part) continue;
    IcalStringPtr text(icalcomponent_as_ical_string_r(part));
    if (!text) return std::nullopt;
    ical += text.get();
  }
  return ical;
}

// The calendar's text with the event's inserted before its last line (its
// END:VCALENDAR); the rest stays byte for byte as it was, whatever libical would make of
// it.
std::string withEventInserted(const std::string& data, std::string ical) {
  std::size_t first = 0, lastLine = 0;
  calendarBounds(data, &first, &lastLine);
  std::size_t lineFeed = data.find('\n');
  if (lineFeed != std::string::npos && (lineFeed == 0 || data[lineFeed - 1] != '\r')) {
    std::string plain;  // the file's lines end in a bare line feed: so do the new ones
    plain.reserve(ical.size());
    for (char c : ical) {
      if (c != '\r') plain += c;
    }
    ical.swap(plain);
  }
  return data.substr(0, lastLine) + ical + data.substr(lastLine);
}

// Writes the text beside the file, then renames it over the file: readers see the old
// or the new file. The error, or absent once the new file is in place.
std::optional<std::string> replaceCalendarFile(const std::string& path, const std::string& text, mode_t mode) {
  std::string dir = path.substr(0, path.find_last_of('/'));
  const std::string name = path.substr(path.find_last_of('/') + 1);
  removeStaleTemporaryFiles(dir, [&name](std::string_view of) { return of == name; });
  std::string temporary;
  int fd = makeLockedTemporaryFile(dir, name, &temporary);
  if (fd < 0) return "A temporary file could not be made in " + dir + ": " + std::strerror(errno);
  if (!writeWholeAndSync(fd, text, mode)) {
    int saved = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return "The calendar file could not be written: " + std::string(std::strerror(saved));
  }
  if (::close(fd) != 0) {
    ::unlink(temporary.c_str());
    return "The calendar file could not be written: " + std::string(std::strerror(errno));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    return "The calendar file " + path + " could not be replaced: " + std::strerror(saved);
  }
  syncFolder(dir);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> addEventToCalendarFile(const std::string& calendarPath, const std::string& newCalendarTitle,
                                                  const NewEvent& event) {
  // A calendar that is a symbolic link is written where the link points, and stays a link.
  std::string path = calendarFileTarget(calendarPath);
  std::optional<std::string> existing;  // the file's text, kept as it is around the new event
  IcalComponentPtr ownZone;                  // the file's definition of the event's zone
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    std::string error;
    existing = readCalendarToSaveInto(path, event, &error, &ownZone);
    if (!existing) return error;
  } else if (errno != ENOENT) {
    return "The calendar file " + path + " could not be read: " + std::strerror(errno);
  }

  std::optional<std::string> ical = eventAsICalendar(
      event, existing ? std::nullopt : std::optional<std::string>(newCalendarTitle), std::move(ownZone));
  if (!ical) return std::string("The calendar could not be written as iCalendar text");
  return replaceCalendarFile(path, existing ? withEventInserted(*existing, std::move(*ical)) : *ical, mode);
}

}  // namespace zrkeel::platform::eventkit

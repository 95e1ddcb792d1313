#include "platform/eventkit/detail/CalendarSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/eventkit/detail/CalendarFile.h"
#include "platform/eventkit/detail/CalendarParsing.h"
#include "platform/eventkit/detail/CalendarText.h"
#include "platform/eventkit/detail/CalendarTime.h"
#include "platform/eventkit/detail/DurableWrite.h"
#include "platform/detail/OpenDirectory.h"

namespace zrkeel::platform::eventkit {
namespace {

// A DTSTART or DTEND property of a UTC time or a date, made from its text: libical's
// typed constructors write years after 3000 as zeros.
icalproperty* timeProperty(const char* name, const icaltimetype& t) {
  char text[64];
  if (t.is_date) {
    std::snprintf(text, sizeof text, "%s;VALUE=DATE:%04d%02d%02d", name, t.year, t.month, t.day);
  } else {
    std::snprintf(text, sizeof text, "%s:%04d%02d%02dT%02d%02d%02dZ", name, t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
  }
  return icalproperty_new_from_string(text);
}

// Removes the temporary files ".NAME.XXXXXX" that writers of the calendar NAME left
// behind when they died: their writers held them locked while they lived.
void removeStaleTemporaryFiles(const std::string& dir, const std::string& name) {
  const std::string prefix = "." + name + ".";
  zrkeel::platform::OpenDirectory folder = zrkeel::platform::openDirectory(dir);
  if (!folder) return;
  while (dirent* entry = ::readdir(folder.get())) {
    std::string_view candidate = entry->d_name;
    if (candidate.size() != prefix.size() + 6 || !candidate.starts_with(prefix)) continue;
    std::string stale = dir + "/" + std::string(candidate);
    int fd = ::open(stale.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(stale.c_str());
    ::close(fd);
  }
}

}  // namespace

std::string calendarFileTarget(const std::string& path) {
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  return target;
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

icalcomponent* newEventComponent(const NewEvent& event) {
  icaltimezone* utc = icaltimezone_get_utc_timezone();
  icalcomponent* vevent = icalcomponent_new_vevent();
  icalcomponent_add_property(vevent, icalproperty_new_uid(event.identifier.c_str()));
  auto utcTime = [&](std::int64_t unix) {
    icaltimetype t = withCivil(icaltime_null_time(), civilFromUnix(unix));
    t.zone = utc;
    return t;
  };
  auto timeOf = [&](std::int64_t unix) {
    if (!event.allDay) return utcTime(unix);
    return withCivil(icaltime_null_date(), localTimeOfInstant(unix, nullptr));
  };
  icalcomponent_add_property(vevent, icalproperty_new_dtstamp(utcTime(std::time(nullptr))));
  icalcomponent_add_property(vevent, timeProperty("DTSTART", timeOf(event.start)));
  icalcomponent_add_property(vevent, timeProperty("DTEND", timeOf(event.end)));
  if (event.title) icalcomponent_add_property(vevent, icalproperty_new_summary(event.title->c_str()));
  if (event.location) icalcomponent_add_property(vevent, icalproperty_new_location(event.location->c_str()));
  if (event.notes) icalcomponent_add_property(vevent, icalproperty_new_description(event.notes->c_str()));
  return vevent;
}

namespace {

// The text of a calendar file that is to be saved into; absent for an error, which is
// set. Only a file that holds one calendar, every part of it readable, is saved into.
std::optional<std::string> readCalendarToSaveInto(const std::string& path, std::string* error) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* failure = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &failure)) {
    *error = "The calendar file could not be read: " + std::string(failure->message);
    g_error_free(failure);
    return std::nullopt;
  }
  std::string data(contents, length);
  g_free(contents);
  ComponentPtr root;
  CalendarText scanned;
  if (data.find('\0') == std::string::npos) {
    scanned = scanCalendarText(data);
    root.reset(parseCalendar(scanned.folded));
  }
  if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
    *error = "The calendar file " + path + " is not a single iCalendar calendar; it was left unchanged";
    return std::nullopt;
  }
  bool whole = std::none_of(scanned.events.begin(), scanned.events.end(),
                            [](const EventText& e) { return e.malformedTime; });
  if (whole) {
    std::lock_guard lock(libicalMutex());
    whole = readWhole(data, root.get());
  }
  if (!whole) {
    *error = "The calendar file " + path + " holds text that could not be read as iCalendar; it was left unchanged";
    return std::nullopt;
  }
  return data;
}

// The event as iCalendar text: alone, or inside a new calendar of the title when one is
// given. Absent when libical cannot write it.
std::optional<std::string> eventAsICalendar(const NewEvent& event, const std::optional<std::string>& newCalendarTitle) {
  std::lock_guard lock(libicalMutex());
  ComponentPtr written(newEventComponent(event));
  if (newCalendarTitle) {
    icalcomponent* calendar = newCalendarComponent(newCalendarTitle);
    icalcomponent_add_component(calendar, written.release());
    written.reset(calendar);
  }
  std::unique_ptr<char, void (*)(void*)> text(icalcomponent_as_ical_string_r(written.get()), &icalmemory_free_buffer);
  if (!text) return std::nullopt;
  return std::string(text.get());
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
  std::string temporary = dir + "/." + path.substr(path.find_last_of('/') + 1) + ".XXXXXX";
  removeStaleTemporaryFiles(dir, path.substr(path.find_last_of('/') + 1));
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return "A temporary file could not be made in " + dir + ": " + std::strerror(errno);
  // Locked for as long as this writer lives: a temporary file that nobody holds locked
  // was left by a writer that died, and the next save removes it.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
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
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    std::string error;
    existing = readCalendarToSaveInto(path, &error);
    if (!existing) return error;
  } else if (errno != ENOENT) {
    return "The calendar file " + path + " could not be read: " + std::strerror(errno);
  }

  std::optional<std::string> ical =
      eventAsICalendar(event, existing ? std::nullopt : std::optional<std::string>(newCalendarTitle));
  if (!ical) return std::string("The calendar could not be written as iCalendar text");
  return replaceCalendarFile(path, existing ? withEventInserted(*existing, std::move(*ical)) : *ical, mode);
}

}  // namespace zrkeel::platform::eventkit

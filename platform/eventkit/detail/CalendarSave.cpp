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
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) return;
  while (dirent* entry = ::readdir(folder)) {
    std::string_view candidate = entry->d_name;
    if (candidate.size() != prefix.size() + 6 || !candidate.starts_with(prefix)) continue;
    std::string stale = dir + "/" + std::string(candidate);
    int fd = ::open(stale.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(stale.c_str());
    ::close(fd);
  }
  ::closedir(folder);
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

std::optional<std::string> addEventToCalendarFile(const std::string& calendarPath, const std::string& newCalendarTitle,
                                                  const NewEvent& event) {
  // A calendar that is a symbolic link is written where the link points, and stays a link.
  std::string path = calendarFileTarget(calendarPath);
  std::optional<std::string> existing;  // the file's text, kept as it is around the new event
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
      std::string why = error->message;
      g_error_free(error);
      return "The calendar file could not be read: " + why;
    }
    existing.emplace(contents, length);
    g_free(contents);
    const std::string& data = *existing;
    ComponentPtr root;
    CalendarText scanned;
    if (data.find('\0') == std::string::npos) {
      scanned = scanCalendarText(data);
      root.reset(parseCalendar(scanned.folded));
    }
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
      return "The calendar file " + path + " is not a single iCalendar calendar; it was left unchanged";
    }
    bool whole = std::none_of(scanned.events.begin(), scanned.events.end(),
                              [](const EventText& e) { return e.malformedTime; });
    if (whole) {
      std::lock_guard lock(libicalMutex());
      whole = readWhole(data, root.get());
    }
    if (!whole) {
      return "The calendar file " + path + " holds text that could not be read as iCalendar; it was left unchanged";
    }
  } else if (errno != ENOENT) {
    return "The calendar file " + path + " could not be read: " + std::strerror(errno);
  }

  std::string ical;
  {
    std::lock_guard lock(libicalMutex());
    ComponentPtr written(newEventComponent(event));
    if (!existing) {
      icalcomponent* calendar = newCalendarComponent(newCalendarTitle);
      icalcomponent_add_component(calendar, written.release());
      written.reset(calendar);
    }
    char* s = icalcomponent_as_ical_string_r(written.get());
    if (!s) return std::string("The calendar could not be written as iCalendar text");
    ical = s;
    icalmemory_free_buffer(s);
  }
  if (existing) {
    // The new event goes in before the calendar's last line (its END:VCALENDAR); the
    // rest of the file stays byte for byte as it was, whatever libical would make of it.
    const std::string& data = *existing;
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
    ical = data.substr(0, lastLine) + ical + data.substr(lastLine);
  }

  // Write beside the file, then rename over it: readers see the old or the new file.
  std::string dir = path.substr(0, path.find_last_of('/'));
  std::string temporary = dir + "/." + path.substr(path.find_last_of('/') + 1) + ".XXXXXX";
  removeStaleTemporaryFiles(dir, path.substr(path.find_last_of('/') + 1));
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return "A temporary file could not be made in " + dir + ": " + std::strerror(errno);
  // Locked for as long as this writer lives: a temporary file that nobody holds locked
  // was left by a writer that died, and the next save removes it.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  auto failWith = [&](const std::string& what) {
    int saved = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return what + ": " + std::strerror(saved);
  };
  if (!writeWholeAndSync(fd, ical, mode)) return failWith("The calendar file could not be written");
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

}  // namespace zrkeel::platform::eventkit

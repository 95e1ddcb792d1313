/*
 * Recognises, lists, names and adds to calendars that keep each item in a file of its own. Adding
 * goes from the UID to a file name, then to iCalendar text, then to a file that appears under its
 * name in one step. isCalendarFileName is the shared rule for what counts as an item, used in
 * listing, recognising and stale-file cleanup alike. Failures to write come back as texts, while a
 * folder that cannot be opened reads as having no items and as no calendar.
 */
#include "platform/eventkit/detail/VdirCalendar.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/eventkit/detail/DurableWrite.h"
#include "platform/detail/OpenDirectory.h"
#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::eventkit {
namespace {

// Longer names are hashed: file systems allow 255 bytes, sync tools add their own.
constexpr std::size_t kLongestPlainName = 160;
constexpr std::size_t kLongestDisplayName = 4096;

bool safeCharacter(unsigned char c) {
  return g_ascii_isalnum(c) || c == '@' || c == '.' || c == '_' || c == '+' || c == '-';
}

}  // namespace

bool isCalendarFileName(const std::string& name) {
  // The size test leaves out a bare extension and keeps the subtraction from going below zero:
  // a.ics has 5 bytes, so the comparison starts at byte 1.
  return name.size() > 4 && name[0] != '.' && g_ascii_strcasecmp(name.c_str() + name.size() - 4, ".ics") == 0;
}

std::map<std::string, FileSignature> listItemFiles(const std::string& folder) {
  std::map<std::string, FileSignature> items;
  zrkeel::platform::OpenDirectory dir = zrkeel::platform::openDirectory(folder);
  if (!dir) return items;
  int fd = ::dirfd(dir.get());
  while (dirent* entry = ::readdir(dir.get())) {
    if (!isCalendarFileName(entry->d_name)) continue;
    struct stat st {};
    // Looked up relative to the open folder, so names and signatures come from the same folder
    // even if its path is renamed meanwhile. The 0 flag follows links.
    if (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    FileSignature s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    items.emplace(entry->d_name, s);
  }
  return items;
}

bool isVdirCalendarFolder(const std::string& folder) {
  zrkeel::platform::OpenDirectory dir = zrkeel::platform::openDirectory(folder);
  if (!dir) return false;
  bool empty = true, calendar = false;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.') continue;  // writers' temporary files, sync state
    empty = false;
    if (isCalendarFileName(name) || name == "displayname" || name == "color") {
      calendar = true;
      break;
    }
  }
  // A folder with just .sync inside leaves empty true and counts; one with just notes.txt clears
  // it without a match and does not.
  return calendar || empty;
}

std::string vdirDisplayName(const std::string& folder) {
  // For /cal/work this is work; without a slash npos + 1 wraps to 0 and the whole text is kept.
  std::string fallback = folder.substr(folder.find_last_of('/') + 1);
  GCharPtr contents;
  gsize length = 0;
  struct stat st {};
  std::string path = folder + "/displayname";
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kLongestDisplayName) {
    return fallback;
  }
  if (!g_file_get_contents(path.c_str(), outParam(contents), &length, nullptr)) return fallback;
  std::string text(contents.get(), length);
  contents.reset();
  text = text.substr(0, text.find_first_of("\r\n"));
  // Checked after the cut, so bad bytes on later lines do not cost the title. Given a length, the
  // check also rejects a NUL byte.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return fallback;
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return fallback;
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string itemFileName(const std::string& uid) {
  std::string name;
  for (unsigned char c : uid) {
    // The percent sign is itself escaped, which keeps different UIDs apart: a/b gives a%2Fb, while
    // a%2Fb gives a%252Fb. A leading dot becomes %2E, so the item is not hidden.
    if (safeCharacter(c) && !(name.empty() && c == '.')) {
      name += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      name += escaped;
    }
  }
  // Measured after escaping and without the extension: 53 slashes make 159 bytes and stay, 54 make
  // 162 and are hashed. The hash is taken from the UID itself and has 64 hex digits.
  if (name.empty() || name.size() > kLongestPlainName) {
    GCharPtr hash(
        g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(uid.data()), uid.size()));
    name = hash.get();
  }
  return name + ".ics";
}

std::optional<std::string> createItemFile(const std::string& folder, const std::string& fileName,
                                          const std::string& contents) {
  if (fileName.empty() || fileName[0] == '.' || fileName.find('/') != std::string::npos) {
    return "The item file name " + fileName + " is not a plain file name";
  }
  std::string path = folder + "/" + fileName;
  std::string temporary;
  // Held locked until the item is in place, so that no other writer takes it for one a
  // dead writer left behind.
  const int fd = makeLockedTemporaryFile(folder, fileName, &temporary);
  if (fd < 0) return "A temporary file could not be made in " + folder + ": " + std::strerror(errno);
  auto failWith = [&](const std::string& what, int error) {
    ::unlink(temporary.c_str());
    ::close(fd);
    return what + ": " + std::strerror(error);
  };
  if (!writeWholeAndSync(fd, contents, 0600)) return failWith("The item " + path + " could not be written", errno);
  // link() fails rather than replace an item of the same name that appeared meanwhile.
  if (::link(temporary.c_str(), path.c_str()) != 0) {
    // Kept before the message is put together and the temporary file removed, as either may change
    // errno.
    int error = errno;
    return failWith("The item " + path + " could not be created", error);
  }
  ::unlink(temporary.c_str());
  ::close(fd);
  syncFolder(folder);
  return std::nullopt;
}

ItemCreated addEventToVdirCalendar(const std::string& folder, const NewEvent& event) {
  ItemCreated result;
  result.fileName = itemFileName(event.identifier);
  std::string text;
  {
    // Held for all work on the libical objects and let go before the disk is touched. Declared
    // ahead of root, so that an early exit also frees the component under the lock.
    MutexLock lock(libicalMutex());
    IcalComponentPtr root(newCalendarComponent(std::nullopt));
    if (icalcomponent* zone = newTimeZoneComponent(event)) icalcomponent_add_component(root.get(), zone);
    icalcomponent_add_component(root.get(), newEventComponent(event));
    IcalStringPtr written(icalcomponent_as_ical_string_r(root.get()));
    root.reset();
    if (!written) {
      result.error = "The event could not be written as iCalendar text";
      return result;
    }
    text = written.get();
  }
  result.error = createItemFile(folder, result.fileName, text);
  return result;
}

void removeStaleItemFiles(const std::string& folder) {
  removeStaleTemporaryFiles(folder, [](std::string_view name) { return isCalendarFileName(std::string(name)); });
}

}  // namespace zrkeel::platform::eventkit

#include "CalendarCreation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "CalendarAccess.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSString.h"

namespace zrkeel::cli {
namespace {

// Longer titles make no sense as a calendar's name, and the store reads displayname
// files of a few kilobytes only.
constexpr std::size_t kLongestTitle = 1024;
// Folder names stay well inside a file name's 255 bytes, with room for a "-N".
constexpr std::size_t kLongestFolderName = 64;

void checkTitle(const std::string& title) {
  if (title.empty()) throw UsageError("the calendar's title is empty");
  if (title.size() > kLongestTitle) throw UsageError("the calendar's title is longer than 1024 bytes");
  if (!NSString::isWellFormedUTF8(title)) throw UsageError("the calendar's title is not UTF-8 text");
  for (unsigned char c : title) {
    if (c < 0x20 || c == 0x7f) throw UsageError("the calendar's title holds a control character (a line break, a tab)");
  }
  if (title.front() == ' ' || title.back() == ' ') {
    throw UsageError("the calendar's title starts or ends with a space, which its displayname file would lose");
  }
}

// The title as a folder name that every sync tool and server takes: letters, digits,
// "-" and "_", each run of anything else one "-".
std::string folderNameFor(const std::string& title) {
  std::string name;
  for (unsigned char c : title) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (plain) {
      name += static_cast<char>(c);
    } else if (!name.empty() && name.back() != '-') {
      name += '-';
    }
    if (name.size() >= kLongestFolderName) break;
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name.empty() ? "calendar" : name;
}

// Makes the folder, under the name or, when that is taken, the name with -2, -3, ...
std::string makeFolder(const std::string& store, const std::string& name) {
  for (int n = 1; n < 1000; ++n) {
    std::string path = store + "/" + name + (n == 1 ? "" : "-" + std::to_string(n));
    if (::mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) {
      throw std::runtime_error("the calendar folder " + path + " could not be made: " + std::strerror(errno));
    }
  }
  throw std::runtime_error("no free folder name for the calendar in " + store);
}

// Writes the displayname file whole: a temporary file renamed into place. Without a
// line feed, as the sync tools write it.
void writeDisplayName(const std::string& folder, const std::string& title) {
  std::string temporary = folder + "/.displayname.XXXXXX";
  int fd = ::mkstemp(temporary.data());
  auto fail = [&](const char* what) {
    std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    ::rmdir(folder.c_str());
    throw std::runtime_error(std::string(what) + " " + folder + "/displayname: " + reason);
  };
  if (fd < 0) fail("could not write");
  std::size_t written = 0;
  while (written < title.size()) {
    ssize_t n = ::write(fd, title.data() + written, title.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("could not write");
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail("could not write");
  int closing = fd;
  fd = -1;
  if (::close(closing) != 0) fail("could not write");
  if (::rename(temporary.c_str(), (folder + "/displayname").c_str()) != 0) fail("could not make");
}

}  // namespace

int runCalendarCreate(const Options& o) {
  if (o.positional().size() < 2) throw UsageError("give the new calendar's title: zrkeel calendar create TITLE");
  if (o.positional().size() > 2) throw UsageError("unexpected argument '" + o.positional()[2] + "'");
  const std::string& title = o.positional()[1];
  checkTitle(title);
  ensureAccess();
  service();  // says why when access is refused
  auto store = std::make_shared<EKEventStore>();
  if (!store->readsStoreDirectory()) {
    throw std::runtime_error("the store does not read its folder " + store->storeDirectory() +
                             " (ZRKEEL_CALENDAR_SOURCES leaves it out), where create makes calendars");
  }
  for (const auto& calendar : store->calendarsForEntityType(EKEntityTypeEvent)) {
    if (calendar->title() == title) {
      throw std::runtime_error("there is a calendar titled '" + title + "' already: " + calendar->calendarIdentifier());
    }
  }
  std::string folder = makeFolder(store->storeDirectory(), folderNameFor(title));
  writeDisplayName(folder, title);
  std::printf("created: %s (%s)\n", title.c_str(), folder.c_str());
  return 0;
}

}  // namespace zrkeel::cli

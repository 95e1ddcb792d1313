// zrkeel-clipboard-owner: the program that owns a clipboard for an application, so that
// a copied text outlives it (OwnerProgram.h says how the library starts it). It links
// only the owners' own code and the display libraries, none of the library's.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/detail/OwnerProgram.h"
#include "platform/detail/wayland/DataControlOwner.h"
#include "platform/detail/x11/X11SelectionOwner.h"

namespace zrkeel::platform {
namespace {

// The whole text of the memory file, whatever its offset.
std::optional<std::string> readText(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t used = 0;
  while (used < text.size()) {
    ssize_t n = pread(fd, text.data() + used, text.size() - used, static_cast<off_t>(used));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    used += static_cast<std::size_t>(n);
  }
  return text;
}

int serve(const std::string& displaySystem) {
  std::optional<std::string> text = readText(kOwnerTextDescriptor);
  close(kOwnerTextDescriptor);
  // Without the text there is nothing to serve: the library sees the pipe close.
  if (!text) return 1;
  std::optional<bool> heard;
  OwnerReport report = [&heard](char outcome) {
    if (!heard) {
      ssize_t written;
      while ((written = write(kOwnerReportDescriptor, &outcome, 1)) < 0 && errno == EINTR) {
      }
      heard = written == 1;
      close(kOwnerReportDescriptor);
    }
    return *heard;
  };
  if (displaySystem == kWaylandOwner) {
    wayland::serveClipboardText(*text, report);
  } else if (displaySystem == kX11Owner) {
    x11::serveClipboardText(*text, report);
  }
  return 0;
}

}  // namespace
}  // namespace zrkeel::platform

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // A reader that goes away mid-transfer must not end the owner.
  signal(SIGPIPE, SIG_IGN);
  // The first process ends at once, so that the application reaps it and never has to
  // reap the server it leaves, which init (or the nearest subreaper) adopts. Nothing
  // runs here yet but this process's own single thread.
  pid_t server = fork();
  if (server < 0) return 1;
  if (server > 0) _exit(0);
  return zrkeel::platform::serve(argv[1]);
}

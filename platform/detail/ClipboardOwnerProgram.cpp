// zrkeel-clipboard-owner: the program that owns a clipboard for an application, so that
// a copied text outlives it (OwnerProgram.h says how the library starts it). It links
// only the owners' own code and the display libraries, none of the library's.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/detail/OwnerProgram.h"
#include "platform/detail/wayland/DataControlOwner.h"
#include "platform/detail/x11/X11SelectionOwner.h"

namespace zrkeel::platform {
namespace {

// The memory file's text, mapped rather than read: a large text is neither allocated
// again nor copied (the pages are the file's, which the library filled).
class MappedText {
 public:
  explicit MappedText(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return;
    size_ = static_cast<std::size_t>(st.st_size);
    valid_ = true;
    if (size_ == 0) return;
    void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
      valid_ = false;
      size_ = 0;
      return;
    }
    data_ = static_cast<const char*>(mapped);
  }
  ~MappedText() {
    if (data_) munmap(const_cast<char*>(data_), size_);
  }
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;

  bool valid() const noexcept { return valid_; }
  std::string_view text() const noexcept { return data_ ? std::string_view(data_, size_) : std::string_view(); }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool valid_ = false;
};

int serve(const std::string& displaySystem) {
  MappedText text(kOwnerTextDescriptor);
  close(kOwnerTextDescriptor);
  // Without the text there is nothing to serve: the library sees the pipe close.
  if (!text.valid()) return 1;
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
    wayland::serveClipboardText(text.text(), report);
  } else if (displaySystem == kX11Owner) {
    x11::serveClipboardText(text.text(), report);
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

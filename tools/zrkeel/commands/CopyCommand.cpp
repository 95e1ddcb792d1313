// zrkeel copy: a text to the pasteboard (the session's clipboard).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "Command.h"
#include "Options.h"
#include "zrkeel/platform/dispatch/Dispatch.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/Pasteboard.h"
#include "zrkeel/platform/DesktopSession.h"

namespace zrkeel::cli {
namespace {

// Standard input whole, read in large blocks (a stream reads it a character at a time).
std::string readStandardInput() {
  std::string text;
  // A file's size is known: the text is made once at that size.
  struct stat status;
  if (fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
    text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return text;
    } else if (errno != EINTR) {
      throw std::runtime_error("cannot read standard input");
    }
  }
}

int runCopy(const Arguments& args) {
  Options o(args, {}, {});
  const Arguments& texts = o.positional();
  if (texts.size() > 1) throw UsageError("give one TEXT (quote a text with spaces), or none to read standard input");
  std::string text;
  if (texts.empty()) {
    text = readStandardInput();
  } else {
    text = texts[0];
  }
  if (!NSString::isWellFormedUTF8(text)) throw std::runtime_error("the text is not UTF-8");
  DesktopServiceReport clipboard = DesktopSession::clipboard();
  if (clipboard.backend != "wayland" && clipboard.backend != "x11")
    throw std::runtime_error("no clipboard to copy to: " + clipboard.reason);

  // The copy runs on the main queue; a task queued after it runs once it is done.
  Pasteboard::copyToPasteboard(text);
  bool copied = false;
  dispatch_async(dispatch_get_main_queue(), [&copied] { copied = true; });
  if (!dispatch_main_run_until([&copied] { return copied; }, std::chrono::seconds(30)))
    throw std::runtime_error("the copy did not run");
  if (Pasteboard::stringFromPasteboard() != text) throw std::runtime_error("the clipboard could not be taken");
  return 0;
}

const CommandRegistration registration({
    "copy",
    "copy a text to the pasteboard (the session's clipboard)",
    "  zrkeel copy TEXT\n"
    "  zrkeel copy -- TEXT          (a TEXT that starts with -)\n"
    "  zrkeel copy < FILE\n\n"
    "  Without TEXT the text is read from standard input. The text stays on the\n"
    "  clipboard after zrkeel has exited, until another program copies. The clipboard\n"
    "  is the Wayland compositor's (through data control), else the X display's\n"
    "  CLIPBOARD; zrkeel session says which. Without either, copying fails.\n",
    runCopy,
});

}  // namespace
}  // namespace zrkeel::cli

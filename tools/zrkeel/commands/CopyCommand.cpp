// zrkeel copy: a text to the pasteboard (the session's clipboard).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "Command.h"
#include "Options.h"
#include "zrkeel/platform/DisplayServiceStatus.h"
#include "zrkeel/platform/dispatch/Dispatch.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/Pasteboard.h"

namespace zrkeel::cli {
namespace {

// All of standard input, read in large blocks (into one buffer of the file's size
// when it is a file).
std::string readStandardInput() {
  std::string text;
  struct stat st;
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(std::max<std::size_t>(2 * text.size(), 65536));
    ssize_t n = read(STDIN_FILENO, text.data() + used, text.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("cannot read standard input: ") + std::strerror(errno));
    }
    used += static_cast<std::size_t>(n);
  }
  text.resize(used);
  return text;
}

int runCopy(const Arguments& args) {
  Options o(args, {}, {});
  const Arguments& texts = o.positional();
  if (texts.size() > 1) throw UsageError("give one TEXT (quote a text with spaces), or none to read standard input");
  std::string text = texts.empty() ? readStandardInput() : texts[0];
  if (!NSString::isWellFormedUTF8(text)) throw std::runtime_error("the text is not UTF-8");

  // The copy runs on the main queue; a task queued after it runs once it is done.
  // The queued task takes the text: it is handed on to the owner process that serves it.
  Pasteboard::copyToPasteboard(std::move(text));
  bool copied = false;
  dispatch_async(dispatch_get_main_queue(), [&copied] { copied = true; });
  if (!dispatch_main_run_until([&copied] { return copied; }, std::chrono::seconds(30)))
    throw std::runtime_error("the copy did not run");
  // The library's copy reports nothing; the pasteboard's status says whether the
  // display took the text (without one it would only live in this process).
  if (auto status = lastDisplayServiceStatus(DisplayService::pasteboard); status.failed()) {
    if (status.outcome == DisplayServiceOutcome::noDisplay)
      throw std::runtime_error("no clipboard to copy to: " + status.message);
    throw std::runtime_error(status.message + "; nothing was copied");
  }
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
    "  CLIPBOARD; zrkeel session says which. Fails with one line when there is\n"
    "  neither, the display cannot be reached, or no owner took the clipboard.\n",
    runCopy,
});

}  // namespace
}  // namespace zrkeel::cli

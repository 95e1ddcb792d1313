// zrkeel paste: the pasteboard's text on standard output.
#include <cstdio>
#include <stdexcept>

#include "Command.h"
#include "Options.h"
#include "zrkeel/platform/DisplayServiceStatus.h"
#include "zrkeel/Pasteboard.h"

namespace zrkeel::cli {
namespace {

// Copies the pasteboard's text to standard output, or throws when there is none. The text is
// fetched first, and only when it is absent is the display service's status read, to choose among
// three error messages.
int runPaste(const Arguments& args) {
  if (!Options(args, {}, {}).positional().empty()) throw UsageError("takes no arguments");
  auto text = Pasteboard::stringFromPasteboard();
  // Only absence is an error: a text that is present but has no characters passes this test and
  // prints nothing.
  if (!text) {
    // Absent is the library's answer for an empty clipboard and for every failure alike.
    if (auto status = lastDisplayServiceStatus(DisplayService::pasteboard); status.failed()) {
      // This outcome gets a prefix that names the clipboard; other failures are passed on in the
      // status's own words.
      if (status.outcome == DisplayServiceOutcome::noDisplay)
        throw std::runtime_error("no clipboard to paste from: " + status.message);
      throw std::runtime_error(status.message);
    }
    throw std::runtime_error("the pasteboard holds no text");
  }
  // Written by length, so a zero byte inside the text does not cut it short, as printing it with
  // %s would.
  std::fwrite(text->data(), 1, text->size(), stdout);
  return 0;
}

const CommandRegistration registration({
    "paste",
    "print the pasteboard's text (the session's clipboard)",
    "  zrkeel paste\n\n"
    "  Prints the text as it is, without adding a line break. Fails with one line\n"
    "  when the clipboard holds no text, there is no clipboard (zrkeel session says\n"
    "  which is used) or it cannot be reached, or the clipboard's owner does not\n"
    "  deliver its text in time (on X11 two seconds for each answer, four in all) or\n"
    "  offers more than 256 MiB.\n",
    runPaste,
});

}  // namespace
}  // namespace zrkeel::cli

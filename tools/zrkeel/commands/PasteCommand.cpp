// zrkeel paste: the pasteboard's text on standard output.
#include <cstdio>
#include <stdexcept>

#include "Command.h"
#include "Options.h"
#include "zrkeel/Pasteboard.h"
#include "zrkeel/platform/DesktopSession.h"

namespace zrkeel::cli {
namespace {

int runPaste(const Arguments& args) {
  if (!Options(args, {}, {}).positional().empty()) throw UsageError("takes no arguments");
  auto text = Pasteboard::stringFromPasteboard();
  if (!text) {
    DesktopServiceReport clipboard = DesktopSession::clipboard();
    if (clipboard.backend != "wayland" && clipboard.backend != "x11")
      throw std::runtime_error("no clipboard to paste from: " + clipboard.reason);
    throw std::runtime_error("the pasteboard holds no text");
  }
  std::fwrite(text->data(), 1, text->size(), stdout);
  return 0;
}

const CommandRegistration registration({
    "paste",
    "print the pasteboard's text (the session's clipboard)",
    "  zrkeel paste\n\n"
    "  Prints the text as it is, without adding a line break. Fails when the\n"
    "  clipboard holds no text, or its owner does not answer in time (two seconds\n"
    "  for an X11 answer, three in all for a Wayland read), or there is no clipboard.\n",
    runPaste,
});

}  // namespace
}  // namespace zrkeel::cli

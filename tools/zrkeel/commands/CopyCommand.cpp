// zrkeel copy: a text to the pasteboard (the display's CLIPBOARD).
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "Command.h"
#include "Options.h"
#include "zrkeel/platform/dispatch/Dispatch.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/Pasteboard.h"

namespace zrkeel::cli {
namespace {

int runCopy(const Arguments& args) {
  Options o(args, {}, {});
  const Arguments& texts = o.positional();
  if (texts.size() > 1) throw UsageError("give one TEXT (quote a text with spaces), or none to read standard input");
  std::string text;
  if (texts.empty()) {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    text = texts[0];
  }
  if (!NSString::isWellFormedUTF8(text)) throw std::runtime_error("the text is not UTF-8");
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) throw std::runtime_error("no display ($DISPLAY is not set) to copy to");

  // The copy runs on the main queue; a task queued after it runs once it is done.
  Pasteboard::copyToPasteboard(text);
  bool copied = false;
  dispatch_async(dispatch_get_main_queue(), [&copied] { copied = true; });
  if (!dispatch_main_run_until([&copied] { return copied; }, std::chrono::seconds(30)))
    throw std::runtime_error("the copy did not run");
  if (Pasteboard::stringFromPasteboard() != text) throw std::runtime_error("the display's clipboard could not be taken");
  return 0;
}

const CommandRegistration registration({
    "copy",
    "copy a text to the pasteboard (the display's clipboard)",
    "  zrkeel copy TEXT\n"
    "  zrkeel copy -- TEXT          (a TEXT that starts with -)\n"
    "  zrkeel copy < FILE\n\n"
    "  Without TEXT the text is read from standard input. The text stays on the\n"
    "  clipboard after zrkeel has exited, until another program copies.\n",
    runCopy,
});

}  // namespace
}  // namespace zrkeel::cli

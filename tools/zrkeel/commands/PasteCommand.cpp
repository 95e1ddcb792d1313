// zrkeel paste: the pasteboard's text on standard output.
#include <cstdio>
#include <stdexcept>

#include "Command.h"
#include "Options.h"
#include "zrkeel/Pasteboard.h"

namespace zrkeel::cli {
namespace {

int runPaste(const Arguments& args) {
  if (!Options(args, {}, {}).positional().empty()) throw UsageError("takes no arguments");
  auto text = Pasteboard::stringFromPasteboard();
  if (!text) throw std::runtime_error("the pasteboard holds no text");
  std::fwrite(text->data(), 1, text->size(), stdout);
  return 0;
}

const CommandRegistration registration({
    "paste",
    "print the pasteboard's text (the display's clipboard)",
    "  zrkeel paste\n\n"
    "  Prints the text as it is, without adding a line break. Fails when the\n"
    "  clipboard holds no text or its owner does not answer within two seconds.\n",
    runPaste,
});

}  // namespace
}  // namespace zrkeel::cli

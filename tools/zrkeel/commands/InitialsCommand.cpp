// zrkeel initials: the initials and the first letter of a name.
#include <cstdio>

#include "Command.h"
#include "Options.h"
#include "zrkeel/Initials.h"

namespace zrkeel::cli {
namespace {

// Prints two results for one text, the initials and the first letter, each from its own call into
// Initials on the same unchanged argument. The text must arrive as a single argument, because a
// second positional is refused rather than joined to the first.
int runInitials(const Arguments& args) {
  Options o(args, {}, {});
  const Arguments& texts = o.positional();
  // An unquoted Red Panda arrives as two texts and gets the hint about quoting; no text at all
  // gets the other message.
  if (texts.size() != 1) {
    throw UsageError(texts.empty() ? "missing TEXT (quote a name with spaces)" : "give one TEXT; quote a name with spaces");
  }
  std::printf("initials: %s\n", Initials::initials(texts[0]).c_str());
  std::printf("first letter: %s\n", Initials::firstLetterOfTextWithText(texts[0]).c_str());
  return 0;
}

const CommandRegistration registration({
    "initials",
    "print the initials of a name and the first letter of the text",
    "  zrkeel initials TEXT\n"
    "  zrkeel initials -- TEXT        (a TEXT that starts with -)\n\n"
    "  The initials are the upper-cased first letters of the first and the last word,\n"
    "  or # when they give no letter.\n",
    runInitials,
});

}  // namespace
}  // namespace zrkeel::cli

#include <cstring>

#include "platform/detail/Boundary.h"
#include "zrkeel/Pasteboard.h"

extern "C" void CopyStringToPasteboard(const char* text) noexcept {
  if (!text) return;
  // Out of memory for the text's copy: nothing is copied.
  zrkeel::platform::guarded([text] { Pasteboard::copyToPasteboard(text); });
}

extern "C" char* CopyStringFromPasteboard(void) noexcept {
  auto text = Pasteboard::stringFromPasteboard();
  if (!text || text->empty()) return nullptr;
  return strdup(text->c_str());  // NULL without memory for the copy
}

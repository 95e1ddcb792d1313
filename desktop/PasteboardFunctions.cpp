#include <cstring>

#include "zrkeel/Pasteboard.h"

extern "C" void CopyStringToPasteboard(const char* text) {
  if (!text) return;
  try {
    Pasteboard::copyToPasteboard(text);
  } catch (...) {
    // Out of memory: nothing is copied; no exception may reach a C caller.
  }
}

extern "C" char* CopyStringFromPasteboard(void) {
  try {
    auto text = Pasteboard::stringFromPasteboard();
    if (!text || text->empty()) return nullptr;
    return strdup(text->c_str());
  } catch (...) {
    return nullptr;
  }
}

#pragma once

// What the library and its clipboard owner program (zrkeel-clipboard-owner, installed
// under libexec/zrkeel/) agree on. The library starts the program with one argument,
// the display system whose clipboard it is to own, and two descriptors besides the
// standard streams (which are /dev/null): the text, and a pipe on which the program
// writes one byte once it knows whether it serves. Only platform/ sources include this
// header.

#include <functional>

namespace zrkeel::platform {

inline constexpr const char* kClipboardOwnerProgramName = "zrkeel-clipboard-owner";

// The program's argument.
inline constexpr const char* kWaylandOwner = "wayland";
inline constexpr const char* kX11Owner = "x11";

// A memory file holding the text's UTF-8 bytes, read from its start to its end.
inline constexpr int kOwnerTextDescriptor = 3;
// The pipe that takes the report byte; the program closes it after writing.
inline constexpr int kOwnerReportDescriptor = 4;

// Tells the library, in one byte of the owner's choice, whether it serves; the first
// call counts. False when the library is no longer there to hear it (it gave up
// waiting, or ended): an owner then stops rather than serve a text that the
// application was told did not reach the clipboard.
using OwnerReport = std::function<bool(char outcome)>;

}  // namespace zrkeel::platform

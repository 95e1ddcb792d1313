#pragma once

#include <optional>
#include <string>

#include "zrkeel/platform/Export.h"
#include "zrkeel/PasteboardFunctions.h"

// Plain-text copy and paste through the general pasteboard (NSPasteboard: the X11
// CLIPBOARD when a display is reachable, else a pasteboard inside the process), for
// callers on any thread. The pasteboard work itself runs on the main thread (the
// process's initial thread), which must run the GLib main loop, as GTK and Qt
// applications do (platform/dispatch/Dispatch.h).
//
// Nothing throws: without memory a copy copies nothing and a read answers absent.
namespace Pasteboard {

// Queues the copy of the UTF-8 text (receiver) to the main queue and returns at once,
// also on the main thread: the pasteboard changes when the main loop next runs the
// queue. Copies land in the order of the calls. A text that is not well-formed UTF-8
// is not copied.
ZR_EXPORT void copyToPasteboard(const std::string& receiver) noexcept;
// The same, taking the text instead of copying it (the text is left unspecified).
ZR_EXPORT void copyToPasteboard(std::string&& receiver) noexcept;

// The pasteboard's text, or absent when it holds none. On the main thread it reads at
// once (a copy queued before is not there yet). From another thread it waits for the
// main thread, at most kMainThreadTimeoutSeconds, and answers absent when the main thread does
// not run its loop in that time; a display's selection owner that stops answering
// gives absent after two seconds.
inline constexpr int kMainThreadTimeoutSeconds = 5;
ZR_EXPORT std::optional<std::string> stringFromPasteboard() noexcept;

}  // namespace Pasteboard

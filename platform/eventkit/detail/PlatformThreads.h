#pragma once

// The threads the calendar platform owns: one that watches store folders (a GLib main
// loop on a context of its own, so applications need not run one) and one that
// answers access requests. Both start on first use and live as long as the process.

#include <functional>
#include <memory>
#include <string>

namespace zrkeel::platform::eventkit {

class DirectoryWatch;

// Watches the folder's visible entries (hidden files are ignored) and calls onChange on the
// watching thread once they have been quiet for kQuietMilliseconds after a change.
// The watch is set up when this returns.
inline constexpr unsigned kQuietMilliseconds = 150;
std::shared_ptr<DirectoryWatch> watchDirectory(const std::string& directory, std::function<void()> onChange);
// Stops the watch; onChange is not called once this has returned, unless this is called
// from onChange itself.
void cancelWatch(const std::shared_ptr<DirectoryWatch>& watch);

// Runs the work on the watching thread and returns when it is done (at once when called
// there).
void runOnWatchThread(std::function<void()> work);

// Runs the work on the access thread, after the work queued before it.
void runOnAccessThread(std::function<void()> work);

}  // namespace zrkeel::platform::eventkit

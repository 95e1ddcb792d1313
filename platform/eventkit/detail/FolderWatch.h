#pragma once

// Folder watching for the calendar store: one thread of the platform's own runs a GLib
// main loop on a context of its own, so applications need not run one. It starts on
// first use and lives as long as the process.

#include <functional>
#include <memory>
#include <string>

namespace zrkeel::platform::eventkit {

class FolderWatch;

// Watches the folder's visible entries (hidden files are ignored) and calls onChange on the
// watching thread once they have been quiet for kQuietMilliseconds after a change.
// The watch is set up when this returns.
inline constexpr unsigned kQuietMilliseconds = 150;
std::shared_ptr<FolderWatch> watchFolder(const std::string& directory, std::function<void()> onChange);
// Stops the watch; onChange is not called once this has returned, unless this is called
// from onChange itself.
void cancelWatch(const std::shared_ptr<FolderWatch>& watch);

// Runs the work on the watching thread and returns when it is done (at once when called
// there). GLib sources the work attaches to the thread-default main context run there
// too, as do the callbacks of asynchronous GLib calls it starts.
void runOnWatchThread(std::function<void()> work);
// Whether this is the watching thread, which must never wait for its own callbacks.
bool onWatchThread();

}  // namespace zrkeel::platform::eventkit

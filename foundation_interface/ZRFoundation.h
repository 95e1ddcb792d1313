#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/foundation/NSTask.h"
#include "zrkeel/platform/geometry/CGGeometry.h"

// The entry points this library takes from its sibling foundation library.

// Runs the callable on the main thread and returns after it has finished; on the main
// thread it runs at once. Elsewhere it waits for the main thread to run the GLib main
// loop (platform/dispatch/Dispatch.h), for as long as that takes.
void dispatch_sync_mainthread(const std::function<void()>& block);

// The rectangle with whole-number edges (the smallest holding it, as CGRectIntegral)
// clamped to (0, 0, maximum.width, maximum.height). The null rectangle when no part of
// the request lies inside, or when the request is null or not finite.
CGRect ZRCGIntegralRectWithMaxiumum(CGRect rect, CGSize maximum) noexcept;

// A rectangle of the size, centred in the rectangle.
CGRect ZRCenteredRectWithInRect(CGSize size, CGRect rect) noexcept;

struct ZRUTIUtils {
  // Whether an application is registered as the default opener of files with the
  // (non-empty) extension; false when that cannot be learnt (no memory).
  static bool hasDefaultApplicationForPathExtension(const std::string& pathExtension) noexcept;
};

// The sibling library's synchronous command runner is a class-level operation of the
// platform's task class: NSTask::runSyncCommandAtPath(path, arguments, output).

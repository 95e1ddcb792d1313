#pragma once

// Starts the clipboard's owner program (OwnerProgram.h): a process that serves a text
// the application handed over after the application has exited. It is a program of
// its own, started by fork and exec (posix_spawn): nothing of the application runs in
// it, so locks that the application's other threads held at that moment (malloc's,
// libwayland's, xcb's) cannot be left held there. Only platform/ sources include this
// header.

#include <chrono>
#include <optional>
#include <string>

#include "platform/detail/OwnerProgram.h"

namespace zrkeel::platform {

// What the owner program may take to start (exec, loading, leaving its parent) before
// its own bounded work begins: a caller waits for the report this long plus the
// owner's own bound.
inline constexpr std::chrono::milliseconds kOwnerStartAllowance{2000};

struct OwnerStart {
  // The byte the owner reported; absent when none came.
  std::optional<char> report;
  // Without a report, why, in plain words: the program is missing or could not be
  // started, it ended without a report, or it did not report in time.
  std::string failure;
};

// Starts the owner program for the display system (kWaylandOwner, kX11Owner) with the
// text, in a session of its own, with default signal handling, its standard streams on
// /dev/null and none of the application's descriptors, detached so that it outlives
// the application and the application never has to reap it. Answers its report, which
// it waits for at most the timeout.
OwnerStart startDetachedOwner(const char* displaySystem, const std::string& text,
                              std::chrono::milliseconds timeout) noexcept;

// Where the owner program is: beside the shared library as installed (its folder, then
// ../libexec/zrkeel/ or wherever the install puts it relative to that), or, for a
// program linked with the build tree's static library, the build tree's copy. Empty
// when the library cannot tell where it was loaded from.
std::string ownerProgramPath();

}  // namespace zrkeel::platform

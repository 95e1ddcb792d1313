#pragma once

// A process that serves something the application handed over (a clipboard's text)
// after the application has exited. Only platform/ sources include this header.

#include <chrono>
#include <functional>
#include <optional>

namespace zrkeel::platform {

// Tells the application, in one byte of the owner's choice, whether it serves; the
// first call counts.
using OwnerReport = std::function<void(char outcome)>;

// Runs serve in a process of its own: a grandchild in a session of its own, with its
// standard streams on /dev/null, default signal handling (SIGPIPE ignored) and none of
// the application's descriptors, so that it outlives the application and the
// application never has to reap it. serve reports once it knows whether it serves,
// then serves and returns; the process exits then. Answers the reported byte, or absent
// when none came within the timeout.
std::optional<char> startDetachedOwner(const std::function<void(const OwnerReport& report)>& serve, std::chrono::milliseconds timeout);

}  // namespace zrkeel::platform

#pragma once

#include <chrono>
#include <functional>

namespace zrkeel::testing {

// Checks the condition, and again every interval until it holds or the timeout has
// passed; answers the condition. Always bounded: for events that come on their own
// (a peer's answer, a notification), never to let time pass.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10),
               std::chrono::milliseconds interval = std::chrono::milliseconds(5));

}  // namespace zrkeel::testing

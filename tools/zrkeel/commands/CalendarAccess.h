#pragma once

// Calendar access for the tool's subcommands: asked before the service runs, so that
// its work happens at once, on the tool's own thread.

#include <memory>

#include "zrkeel/ZREventKit.h"

namespace zrkeel::cli {

// "not determined", "restricted", "denied", "authorized".
const char* accessStatusName(EKAuthorizationStatus status);

// Asks for access when it is not determined yet and waits for the answer. True when
// access is authorized.
bool ensureAccess();

// A calendar service; throws the reason in plain words when access is refused (and,
// for a denial, where the answer is recorded and how to change it).
std::shared_ptr<ZREventKit> service();

}  // namespace zrkeel::cli

#pragma once

// A headless sway for a benchmark program, started on first use and kept for the whole
// run, with the program put in its session.

#include <memory>

#include "tests/support/Compositor.h"

namespace zrkeel::bench {

struct SwaySession {
  zrkeel::testing::Compositor sway{zrkeel::testing::CompositorOptions{}};
  std::unique_ptr<zrkeel::testing::ScopedSession> environment;

  SwaySession() {
    if (sway.running()) environment = std::make_unique<zrkeel::testing::ScopedSession>(sway.environment());
  }
};

}  // namespace zrkeel::bench

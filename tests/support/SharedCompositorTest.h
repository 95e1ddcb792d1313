#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/support/Compositor.h"
#include "tests/support/MissingParts.h"

namespace zrkeel::testing {

// A suite whose tests share one compositor of their own, started before the first test
// and stopped after the last; each test runs in its session (ScopedSession). The suite
// declares `static CompositorOptions compositorOptions()`. A compositor that does not
// start skips every test with the reason (fails it under CI).
template <typename Suite>
class SharedCompositorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared() = std::make_unique<Compositor>(Suite::compositorOptions()); }
  static void TearDownTestSuite() { shared().reset(); }
  void SetUp() override {
    if (!shared()->running()) return skipForMissing(shared()->name(), shared()->error());
    session_.emplace(shared()->environment());
  }
  void TearDown() override { session_.reset(); }

  static Compositor& compositor() { return *shared(); }

 private:
  static std::unique_ptr<Compositor>& shared() {
    static std::unique_ptr<Compositor> instance;
    return instance;
  }
  std::optional<ScopedSession> session_;
};

}  // namespace zrkeel::testing

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/support/MissingParts.h"
#include "tests/support/XvfbServer.h"

namespace zrkeel::testing {

// A suite whose tests share one Xvfb server of their own, started before the first
// test and stopped after the last. Each test runs with $DISPLAY naming it, and is
// skipped (failed under CI) when the server could not start. A suite that wants other screens declares
// its own `static XvfbOptions serverOptions()`.
template <typename Suite>
class SharedXvfbTest : public ::testing::Test {
 protected:
  static XvfbOptions serverOptions() {
    // Not `return {};`: GCC 12 fails on that here with an internal compiler error.
    XvfbOptions options;
    return options;
  }

  static void SetUpTestSuite() { server() = std::make_unique<XvfbServer>(Suite::serverOptions()); }
  static void TearDownTestSuite() { server().reset(); }
  void SetUp() override {
    if (!server()->running()) return skipForMissing("Xvfb", server()->error());
    display_.emplace(server()->display());
  }

  static std::unique_ptr<XvfbServer>& server() {
    static std::unique_ptr<XvfbServer> shared;
    return shared;
  }

 private:
  std::optional<ScopedDisplay> display_;
};

}  // namespace zrkeel::testing

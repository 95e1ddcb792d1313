// Default applications by extension under a temporary desktop, checked against gio mime.
#include <gtest/gtest.h>

#include "foundation_interface/ZRFoundation.h"
#include "tests/support/TemporaryDesktop.h"

namespace {

using namespace zrkeel::testing;

// Starts the child tests below inside a temporary desktop. Under such a desktop it skips itself,
// so launches do not nest.
TEST(ZRUTIUtilsLauncher, RunsUnderATemporaryDesktop) {
  if (!TemporaryDesktop::current().empty()) GTEST_SKIP() << "already under one";
  TemporaryDesktop desktop;
  EXPECT_TRUE(desktop.runTests("ZRUTIUtilsChild.*"));
}

TEST(ZRUTIUtilsChild, AnExtensionHasADefaultApplicationWhenItsTypeHasOne) {
  // Run directly, the answers would depend on the applications installed for the user, so the test
  // runs only when the launcher has set the desktop up.
  if (TemporaryDesktop::current().empty()) GTEST_SKIP() << "runs under a temporary desktop";
  struct Case {
    const char* extension;
    const char* contentType;  // what gio mime is asked about
    bool opens;
  };
  const Case cases[] = {
      {"pdf", "application/pdf", true},
      {"PDF", "application/pdf", true},
      {"zip", "application/zip", false},
      {"zzqx", "application/octet-stream", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZRUTIUtils::hasDefaultApplicationForPathExtension(c.extension), c.opens) << c.extension;
    ToolResult peer = runProgram("gio", {"mime", c.contentType});
    // gio prints this phrase when the type has a default application, so gio and the function are
    // both held to the same expected value.
    EXPECT_EQ(peer.out.find("Default application for") != std::string::npos, c.opens) << peer.out;
  }
  EXPECT_FALSE(ZRUTIUtils::hasDefaultApplicationForPathExtension(""));
}

}  // namespace

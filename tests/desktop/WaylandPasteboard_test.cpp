// The pasteboard family in a Wayland session (a headless sway of the test's own), with
// wl-copy and wl-paste as the other clients; the test's main thread runs the main loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/SharedCompositorTest.h"
#include "tests/support/Subreaper.h"
#include "tests/support/ToolRunner.h"
#include "zrkeel/Pasteboard.h"
#include "zrkeel/PasteboardFunctions.h"
#include "zrkeel/platform/dispatch/Dispatch.h"

namespace {

using zrkeel::testing::runPeer;

class WaylandPasteboardTest : public zrkeel::testing::SharedCompositorTest<WaylandPasteboardTest> {
 public:
  static zrkeel::testing::CompositorOptions compositorOptions() { return {zrkeel::testing::CompositorKind::sway}; }
  void TearDown() override {
    // wl-copy leaves a process in the background to serve the clipboard after the command itself
    // has returned. Such leftovers are ended before the base class's teardown.
    zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2));
    SharedCompositorTest::TearDown();
  }
};

TEST_F(WaylandPasteboardTest, TheCFunctionsMeetWlCopyAndWlPasteFromAnotherThread) {
  const std::string text = "Ça répond \U0001F600 \U00020BB7";
  std::thread([&text] { CopyStringToPasteboard(text.c_str()); }).join();
  bool reached = false;
  // The main queue runs its blocks in order, so once this marker has run, any block that the copy
  // queued before the join has run too. Only then is wl-paste asked.
  dispatch_async(dispatch_get_main_queue(), [&reached] { reached = true; });
  ASSERT_TRUE(dispatch_main_run_until([&reached] { return reached; }, std::chrono::seconds(30)));
  EXPECT_EQ(runPeer({"wl-paste", "--no-newline"}, {}, {}, std::chrono::seconds(10)).out, text);

  ASSERT_EQ(runPeer({"wl-copy", "from wl-copy \u00E9"}, {}, {}, std::chrono::seconds(10)).status, 0);
  // The read runs on a second thread while this one keeps the main loop turning. Blocking in get()
  // at once would stall any work the read hands to the main queue.
  auto read = std::async(std::launch::async, [] {
    // The C function gives the caller a buffer to release with free(). The text is copied into a
    // std::string before the owner releases it.
    std::unique_ptr<char, decltype(&std::free)> owned(CopyStringFromPasteboard(), &std::free);
    return owned ? std::optional<std::string>(owned.get()) : std::nullopt;
  });
  dispatch_main_run_until([&read] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          std::chrono::seconds(60));
  EXPECT_EQ(read.get(), "from wl-copy \u00E9");
}

TEST_F(WaylandPasteboardTest, AnEmptyTextReadsAsEmptyButNullThroughTheCFunction) {
  // Without a text argument wl-copy takes its standard input, here empty. The C++ call tells an
  // empty text from an absent one (nullopt), while the C call answers null for the empty text.
  ASSERT_EQ(runPeer({"wl-copy"}, {}, std::string(), std::chrono::seconds(10)).status, 0);
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), "");
  EXPECT_EQ(CopyStringFromPasteboard(), nullptr);
  ASSERT_EQ(runPeer({"wl-copy", "--clear"}, {}, {}, std::chrono::seconds(10)).status, 0);
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), std::nullopt);
}

}  // namespace

// The data-control clipboard against a headless sway of the test's own, with
// wl-copy and wl-paste as the other clients.
#include "platform/detail/wayland/DataControlClipboard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MissingParts.h"
#include "tests/support/SharedCompositorTest.h"
#include "tests/support/StubbornClipboardOwner.h"
#include "tests/support/Subreaper.h"
#include "tests/support/ToolRunner.h"

namespace {

using namespace zrkeel::platform::wayland;
using Clock = std::chrono::steady_clock;
using zrkeel::testing::Compositor;
using zrkeel::testing::CompositorKind;
using zrkeel::testing::CompositorOptions;
using zrkeel::testing::OwnerFault;
using zrkeel::testing::runPeer;
using zrkeel::testing::StubbornClipboardOwner;
using zrkeel::testing::ToolResult;

// The pattern is 46 bytes in UTF-8, so the loop stops at 10,000,032 bytes. That is far beyond what
// a pipe holds at once, so a transfer needs many reads and writes, and the cuts between them can
// fall inside a multi-byte character.
std::string largeText() {
  std::string text;
  const std::string pattern = "0123456789 é \U0001F600 abcdefghijklmnopqrstuvwxyz\n";
  while (text.size() < 10 * 1000 * 1000) text += pattern;
  return text;
}

// The empty text must stay distinct from no text at all, and the one ending in a newline shows
// whether a transfer trims or adds one. The list is static, so the large text is built once.
const std::vector<std::string>& sampleTexts() {
  static const std::vector<std::string> texts{"plain text", "Ça répond: naïve façade, Øresund \U0001F600 \U00020BB7",
                                              "", "line one\nline two\n", largeText()};
  return texts;
}

// Without --no-newline, wl-paste may add a newline of its own after the text and comparisons of
// size and content would fail.
ToolResult wlPaste(const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> argv{"wl-paste", "--no-newline"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runPeer(argv, {}, {}, std::chrono::seconds(10));
}

// The ASSERT leaves only this helper, not the calling test, which goes on to its own checks after
// a failed copy.
void wlCopy(const std::string& text) {
  ToolResult result = runPeer({"wl-copy"}, {}, text, std::chrono::seconds(10));
  ASSERT_EQ(result.status, 0) << result.err;
}

// Publishes the text from a child process that exits at once, as a copying program does.
ClipboardReach publishFromAChildThatExits(const std::string& text) {
  pid_t child = fork();
  // _exit skips the exit handlers and stream flushing that the child copied from the test process.
  // The exit code carries the ClipboardReach back, which works as long as its values fit in eight
  // bits.
  if (child == 0) _exit(static_cast<int>(publishClipboardText(text)));
  int status = 0;
  waitpid(child, &status, 0);
  // A child that died from a signal counts as noCompositor, so a caller expecting served fails.
  return WIFEXITED(status) ? static_cast<ClipboardReach>(WEXITSTATUS(status)) : ClipboardReach::noCompositor;
}

// The owner processes this test process adopted.
std::vector<pid_t> owners() { return zrkeel::testing::adoptedChildren(); }

class WaylandClipboardTest : public zrkeel::testing::SharedCompositorTest<WaylandClipboardTest> {
 public:
  static CompositorOptions compositorOptions() { return {CompositorKind::sway}; }
};

TEST_F(WaylandClipboardTest, CopiedTextOutlivesTheCopierAndReadsTheSameInWlPaste) {
  for (const std::string& text : sampleTexts()) {
    // The child has already been waited for when this returns, so whatever wl-paste gets comes
    // from a process that outlived the copier.
    ASSERT_EQ(publishFromAChildThatExits(text), ClipboardReach::served);
    ToolResult pasted = wlPaste();
    EXPECT_EQ(pasted.status, 0) << pasted.err;
    EXPECT_EQ(pasted.out.size(), text.size());
    // A plain truth check keeps a mismatch from printing megabytes of text; the size comparison
    // before it gives the readable hint.
    EXPECT_TRUE(pasted.out == text);
    ClipboardText read = readClipboardText();
    EXPECT_EQ(read.reach, ClipboardReach::served);
    EXPECT_TRUE(read.text == text);
  }
}

TEST_F(WaylandClipboardTest, EveryTextTypeIsOfferedWithTheSameText) {
  const std::string text = "caf\u00E9 \U0001F600";
  ASSERT_EQ(publishFromAChildThatExits(text), ClipboardReach::served);
  ToolResult types = runPeer({"wl-paste", "--list-types"}, {}, {}, std::chrono::seconds(10));
  for (const char* type : kClipboardTextTypes) {
    // The added newline makes the match run to the end of a listed line, so a type that is only
    // the beginning of a longer one does not count as offered.
    EXPECT_NE(types.out.find(std::string(type) + "\n"), std::string::npos) << type << " in " << types.out;
    EXPECT_EQ(wlPaste({"--type", type}).out, text) << type;
  }
}

TEST_F(WaylandClipboardTest, TextFromWlCopyReadsBackUnchanged) {
  for (const std::string& text : sampleTexts()) {
    wlCopy(text);
    ClipboardText read = readClipboardText();
    EXPECT_EQ(read.reach, ClipboardReach::served);
    // This must stop the test, since the lines below dereference the text. For the empty sample it
    // also demands an empty string rather than nullopt.
    ASSERT_TRUE(read.text);
    EXPECT_EQ(read.text->size(), text.size());
    EXPECT_TRUE(*read.text == text);
    EXPECT_TRUE(clipboardOffersText().text);
  }
}

TEST_F(WaylandClipboardTest, AClearedSelectionHoldsNoText) {
  wlCopy("soon gone");
  ASSERT_EQ(runPeer({"wl-copy", "--clear"}, {}, {}, std::chrono::seconds(10)).status, 0);
  EXPECT_EQ(readClipboardText().text, std::nullopt);
  ClipboardOffer offer = clipboardOffersText();
  // reach tells whether the compositor was reached, not whether there is text: an empty selection
  // is still served.
  EXPECT_EQ(offer.reach, ClipboardReach::served);
  EXPECT_FALSE(offer.text);
}

TEST_F(WaylandClipboardTest, TheOwnerExitsOnceAnotherClientTakesTheSelection) {
  // Owners left by earlier tests would be counted by owners() and break the expectation of exactly
  // one below.
  zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2));
  ASSERT_EQ(publishFromAChildThatExits("first"), ClipboardReach::served);
  std::vector<pid_t> serving = owners();
  ASSERT_EQ(serving.size(), 1u);
  EXPECT_FALSE(zrkeel::testing::processEnded(serving[0]));
  ASSERT_EQ(publishFromAChildThatExits("second"), ClipboardReach::served);
  // The first owner ends in its own time after losing the selection, so its exit is waited for
  // rather than checked at once.
  EXPECT_TRUE(zrkeel::testing::waitForProcessEnd(serving[0], std::chrono::seconds(5)));
  EXPECT_EQ(readClipboardText().text, "second");
  zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2));
}

// Owners that never finish a transfer, or send without end, cost one deadline.
TEST_F(WaylandClipboardTest, AStubbornOwnerReadsAsAbsentWithinTheDeadline) {
  for (OwnerFault fault : {OwnerFault::neverFinishes, OwnerFault::sendsForever}) {
    StubbornClipboardOwner owner(fault);
    ASSERT_TRUE(owner.serving());
    auto start = Clock::now();
    ClipboardText read = readClipboardText();
    auto took = Clock::now() - start;
    EXPECT_EQ(read.reach, ClipboardReach::served);
    // The streamed message is evaluated only when the expectation fails, which is when text holds
    // a value, so an empty optional is not dereferenced.
    EXPECT_FALSE(read.text.has_value()) << read.text->size() << " bytes";
    EXPECT_LT(took, kClipboardReadTimeout + std::chrono::seconds(1));
    EXPECT_TRUE(clipboardOffersText().text);  // asking for the types needs no transfer
  }
}

// A compositor of each test's own, killed in the middle of things.
class KilledCompositorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compositor_.emplace(CompositorOptions{CompositorKind::sway});
    // A skip here leaves session_ empty. GoogleTest still runs TearDown, where resetting an empty
    // optional does nothing.
    if (!compositor_->running()) return zrkeel::testing::skipForMissing("sway", compositor_->error());
    session_.emplace(compositor_->environment());
  }
  void TearDown() override {
    // The session was made from the compositor's environment, so it ends first, in the reverse of
    // the order in SetUp.
    session_.reset();
    compositor_.reset();
  }
  std::optional<Compositor> compositor_;
  std::optional<zrkeel::testing::ScopedSession> session_;
};

TEST_F(KilledCompositorTest, TheOwnerExitsWhenTheCompositorDies) {
  zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2));
  ASSERT_EQ(publishFromAChildThatExits("owned"), ClipboardReach::served);
  std::vector<pid_t> serving = owners();
  ASSERT_EQ(serving.size(), 1u);
  compositor_->kill();
  EXPECT_TRUE(zrkeel::testing::waitForProcessEnd(serving[0], std::chrono::seconds(5)));
  ClipboardText read = readClipboardText();
  EXPECT_EQ(read.reach, ClipboardReach::noCompositor);
  EXPECT_EQ(read.text, std::nullopt);
  // Called directly and not through the child helper, which also answers noCompositor when its
  // child crashes.
  EXPECT_EQ(publishClipboardText("nobody takes it"), ClipboardReach::noCompositor);
}

TEST_F(KilledCompositorTest, APasteUnderWayEndsWhenTheCompositorDies) {
  StubbornClipboardOwner owner(OwnerFault::neverFinishes);
  ASSERT_TRUE(owner.serving());
  auto start = Clock::now();
  // The async policy starts the read on its own thread at once. A deferred read would not begin
  // until get(), and the wait below would then report deferred without anything being under way.
  auto read = std::async(std::launch::async, [] { return readClipboardText(); });
  // The read is under way once the owner has been asked; killing the compositor ends it.
  ASSERT_NE(read.wait_for(std::chrono::milliseconds(300)), std::future_status::ready);
  compositor_->kill();
  ClipboardText answer = read.get();
  EXPECT_FALSE(answer.text.has_value());
  // The clock started before the read, so the 300 ms wait and the kill count towards the limit.
  EXPECT_LT(Clock::now() - start, kClipboardReadTimeout + std::chrono::seconds(1));
}

}  // namespace

// The pasteboard family against the CLIPBOARD of an X server of the test's own, with
// xclip as the other client; the test's main thread runs the main loop.
#include "zrkeel/Pasteboard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "zrkeel/platform/DisplayServiceStatus.h"
#include "zrkeel/platform/appkit/NSPasteboard.h"
#include "zrkeel/platform/dispatch/Dispatch.h"
#include "tests/support/HostileClipboardOwner.h"
#include "tests/support/HostileDisplay.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/XclipPeer.h"
#include "tests/support/SharedXvfbTest.h"
#include "tests/support/FailingAllocations.h"

namespace {

using zrkeel::testing::XclipOwner;
using zrkeel::testing::xclipOutput;

// Runs the main loop until every task queued so far has run.
void runMainQueue() {
  bool reached = false;
  dispatch_async(dispatch_get_main_queue(), [&reached] { reached = true; });
  ASSERT_TRUE(dispatch_main_run_until([&reached] { return reached; }, std::chrono::seconds(30)));
}

// Runs the main loop while the work runs on another thread, and gives its result.
template <typename Work>
auto onAnotherThread(Work work) {
  auto result = std::async(std::launch::async, work);
  dispatch_main_run_until(
      [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      std::chrono::seconds(60));
  return result.get();
}

// The C function's text as a string, freed as its caller must.
std::optional<std::string> cText(char* text) {
  std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
  if (!owned) return std::nullopt;
  return std::string(owned.get());
}

class PasteboardTest : public zrkeel::testing::SharedXvfbTest<PasteboardTest> {
 protected:
  // A copy through the C function from a second thread, carried out by the main loop.
  void copyFromAnotherThread(const std::string& text) {
    std::thread([text] { CopyStringToPasteboard(text.c_str()); }).join();
    runMainQueue();
  }
};

const std::string kAccented = "Ça répond: naïve façade, Øresund, ß";
const std::string kBeyondBMP = "\U0001F600 \U0001D11E \U00020BB7 mixed with ASCII";

TEST_F(PasteboardTest, CopiedTextIsReadByXclipOnceTheMainLoopHasRun) {
  for (const std::string& text : {std::string("plain text"), kAccented, kBeyondBMP}) {
    copyFromAnotherThread(text);
    EXPECT_EQ(xclipOutput(), text);
  }
}

TEST_F(PasteboardTest, CopiedTextOutlivesTheCopyingProcess) {
  const std::string text = "left behind by " + std::to_string(getpid());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's only thread is its main thread.
    CopyStringToPasteboard(text.c_str());
    bool reached = false;
    dispatch_async(dispatch_get_main_queue(), [&reached] { reached = true; });
    _exit(dispatch_main_run_until([&reached] { return reached; }, std::chrono::seconds(30)) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(xclipOutput(), text);
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), text);
}

TEST_F(PasteboardTest, TextFromXclipComesBackUnchangedOnAnotherThread) {
  for (const std::string& text : {kAccented, kBeyondBMP, std::string("line one\nline two\n")}) {
    XclipOwner owner(text);
    ASSERT_TRUE(owner.serving());
    EXPECT_EQ(onAnotherThread([] { return cText(CopyStringFromPasteboard()); }), text);
    EXPECT_EQ(onAnotherThread([] { return Pasteboard::stringFromPasteboard(); }), text);
  }
}

// Owners that offer only Latin-1 STRING, or send ill-formed UTF-8; readers that ask
// for STRING get Latin-1 with ? for what it lacks.
TEST_F(PasteboardTest, TextsAreConvertedBetweenLatin1AndUTF8) {
  {
    XclipOwner owner("caf\xE9 \xD8re", "STRING");
    ASSERT_TRUE(owner.serving());
    EXPECT_EQ(Pasteboard::stringFromPasteboard(), "caf\u00E9 \u00D8re");
  }
  {
    XclipOwner owner("ab\xFF\xC3z", "UTF8_STRING");
    ASSERT_TRUE(owner.serving());
    EXPECT_EQ(Pasteboard::stringFromPasteboard(), "ab\uFFFD\uFFFDz");
  }
  copyFromAnotherThread("caf\u00E9 \U0001F600 \u00FF\u0100");
  EXPECT_EQ(xclipOutput("STRING"), "caf\xE9 ? \xFF?");
  EXPECT_EQ(xclipOutput("TEXT"), "caf\u00E9 \U0001F600 \u00FF\u0100");
  EXPECT_EQ(xclipOutput("TARGETS"), "TARGETS\nTIMESTAMP\nUTF8_STRING\nTEXT\nSTRING\n");
  EXPECT_EQ(xclipOutput("image/png"), std::nullopt);
}

TEST_F(PasteboardTest, LargeTextsTravelInIncrementsBothWays) {
  std::string text;
  const std::string pattern = "0123456789 é \U0001F600 abcdefghijklmnopqrstuvwxyz\n";
  while (text.size() < 5 * 1024 * 1024) text += pattern;
  copyFromAnotherThread(text);
  auto read = xclipOutput();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), text.size());
  EXPECT_TRUE(*read == text);

  std::string other = text;
  other.replace(0, 5, "other");
  XclipOwner owner(other);
  ASSERT_TRUE(owner.serving());
  auto back = onAnotherThread([] { return cText(CopyStringFromPasteboard()); });
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), other.size());
  EXPECT_TRUE(*back == other);
}

TEST_F(PasteboardTest, OwnerThatStopsAnsweringReadsAsAbsentWithinTheBound) {
  XclipOwner owner("never delivered");
  ASSERT_TRUE(owner.serving());
  owner.pause();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), std::nullopt);
  EXPECT_EQ(onAnotherThread([] { return cText(CopyStringFromPasteboard()); }), std::nullopt);
  // Two reads, each bounded by the owner's answer timeout (two seconds) and not more.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

struct HostileOwnerCase {
  zrkeel::testing::IncrBehaviour behaviour;
  std::uint32_t announced;
  std::vector<DisplayServiceOutcome> outcomes;  // what the status may say
};

// An INCR transfer that never ends, trickling or flooding, or one that announces more
// than the pasteboard takes: absent, within one bound for the whole transfer, and
// without holding more than the size limit.
TEST_F(PasteboardTest, IncrTransferThatNeverEndsReadsAsAbsentWithinTheBound) {
  using zrkeel::testing::IncrBehaviour;
  const HostileOwnerCase cases[] = {
      {IncrBehaviour::trickle, 1024, {DisplayServiceOutcome::ownerSilent}},
      {IncrBehaviour::flood, 1024, {DisplayServiceOutcome::tooLarge, DisplayServiceOutcome::ownerSilent}},
      {IncrBehaviour::flood, 0xFFFFFFFFu, {DisplayServiceOutcome::tooLarge}},
  };
  for (const auto& c : cases) {
    zrkeel::testing::HostileClipboardOwner owner(server()->display(), c.behaviour, c.announced);
    ASSERT_TRUE(owner.owning());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Pasteboard::stringFromPasteboard(), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(7));
    auto status = lastDisplayServiceStatus(DisplayService::pasteboard);
    EXPECT_NE(std::find(c.outcomes.begin(), c.outcomes.end(), status.outcome), c.outcomes.end()) << status.message;
  }
}

// A display that never answers costs a copy and a read their bound; the copy stays in
// the process (the display cannot be reached) and the status says so.
TEST_F(PasteboardTest, AHostileDisplayCostsItsBoundAndTheStatusSaysWhy) {
  for (auto behaviour : {zrkeel::testing::HostileBehaviour::silent, zrkeel::testing::HostileBehaviour::setupThenSilent}) {
    zrkeel::testing::HostileDisplay display(behaviour);
    ASSERT_TRUE(display.listening());
    zrkeel::testing::ScopedDisplay hostile(display.display());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Pasteboard::stringFromPasteboard(), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
    auto status = lastDisplayServiceStatus(DisplayService::pasteboard);
    EXPECT_TRUE(status.failed());
    EXPECT_NE(status.message.find(display.display()), std::string::npos) << status.message;
  }
}

TEST_F(PasteboardTest, CopyOnTheMainThreadLandsOnlyWhenTheQueueRuns) {
  copyFromAnotherThread("before");
  Pasteboard::copyToPasteboard("after");
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), "before");
  EXPECT_EQ(xclipOutput(), "before");
  runMainQueue();
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), "after");
  EXPECT_EQ(xclipOutput(), "after");
}

TEST_F(PasteboardTest, CopiesLandInTheOrderOfTheCalls) {
  std::thread([] {
    CopyStringToPasteboard("first");
    CopyStringToPasteboard("second");
    CopyStringToPasteboard("third");
  }).join();
  runMainQueue();
  EXPECT_EQ(xclipOutput(), "third");
}

TEST_F(PasteboardTest, InvalidUTF8AndNullAreNotCopied) {
  copyFromAnotherThread("kept");
  for (const char* bad : {"\xff\xfe", "ab\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
    std::thread([bad] { CopyStringToPasteboard(bad); }).join();
    Pasteboard::copyToPasteboard(bad);  // taken, as a temporary
    const std::string named(bad);
    Pasteboard::copyToPasteboard(named);  // copied
  }
  CopyStringToPasteboard(nullptr);
  runMainQueue();
  EXPECT_EQ(xclipOutput(), "kept");
}

TEST_F(PasteboardTest, EmptyPasteboardGivesAbsentAndNull) {
  {
    XclipOwner owner("taken over");
    ASSERT_TRUE(owner.serving());
  }
  // The owner has gone with its window: the selection has no owner now.
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), std::nullopt);
  EXPECT_FALSE(lastDisplayServiceStatus(DisplayService::pasteboard).failed());
  EXPECT_EQ(CopyStringFromPasteboard(), nullptr);
  EXPECT_EQ(onAnotherThread([] { return cText(CopyStringFromPasteboard()); }), std::nullopt);
}

TEST_F(PasteboardTest, EmptyTextReadsAsEmptyButNullThroughTheCFunction) {
  copyFromAnotherThread("");
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), "");
  EXPECT_EQ(CopyStringFromPasteboard(), nullptr);
}

TEST_F(PasteboardTest, WithoutADisplayThePasteboardLivesInTheProcess) {
  zrkeel::testing::ScopedDisplay none("");
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), std::nullopt);
  EXPECT_EQ(lastDisplayServiceStatus(DisplayService::pasteboard).outcome, DisplayServiceOutcome::noDisplay);
  copyFromAnotherThread(kBeyondBMP);
  EXPECT_EQ(onAnotherThread([] { return cText(CopyStringFromPasteboard()); }), kBeyondBMP);
}

// Another thread's read waits for the main thread, but not for ever.
TEST_F(PasteboardTest, ReadFromAnotherThreadGivesUpWhenTheMainLoopDoesNotRun) {
  copyFromAnotherThread("unread");
  auto start = std::chrono::steady_clock::now();
  auto text = std::async(std::launch::async, [] { return Pasteboard::stringFromPasteboard(); }).get();
  EXPECT_EQ(text, std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(Pasteboard::kMainThreadTimeoutSeconds));
  // The withdrawn read does not run when the loop runs later.
  runMainQueue();
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), "unread");
}

// A store that records each call, whether it came on the main thread and whether the
// caller held the pasteboard's exclusion region (another thread cannot take it then).
class RecordingStore : public NSPasteboardStore {
 public:
  std::vector<std::string> calls;
  std::optional<std::string> held;

  void clear() override {
    record("clear");
    held.reset();
  }
  bool setText(const std::string& utf8) override {
    record("set " + utf8);
    held = utf8;
    return true;
  }
  bool holdsText() override {
    record("holds");
    return held.has_value();
  }
  std::optional<std::string> text() override {
    record("text");
    return held;
  }

 private:
  void record(const std::string& call) {
    auto pasteboard = NSPasteboard::generalPasteboard();
    bool excluded = std::async(std::launch::async, [&] {
                      if (!pasteboard->synchronizationLock().try_lock()) return true;
                      pasteboard->synchronizationLock().unlock();
                      return false;
                    }).get();
    calls.push_back(call + (dispatch_is_main_thread() ? " on main" : " elsewhere") + (excluded ? "" : " unlocked"));
  }
};

class PasteboardStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { NSPasteboard::generalPasteboard()->setStore(store_); }
  void TearDown() override { NSPasteboard::generalPasteboard()->setStore(nullptr); }
  std::shared_ptr<RecordingStore> store_ = std::make_shared<RecordingStore>();
};

TEST_F(PasteboardStoreTest, CopyClearsAndSetsOnTheMainThreadInsideTheRegion) {
  std::thread([] { CopyStringToPasteboard("caf\u00E9"); }).join();
  EXPECT_TRUE(store_->calls.empty());
  runMainQueue();
  EXPECT_EQ(store_->calls, (std::vector<std::string>{"clear on main", "set caf\u00E9 on main"}));
}

TEST_F(PasteboardStoreTest, ReadAsksAndTakesOnTheMainThreadInsideTheRegion) {
  store_->held = "held";
  EXPECT_EQ(onAnotherThread([] { return cText(CopyStringFromPasteboard()); }), "held");
  EXPECT_EQ(store_->calls, (std::vector<std::string>{"holds on main", "text on main"}));
  store_->calls.clear();
  store_->held.reset();
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), std::nullopt);
  EXPECT_EQ(store_->calls, (std::vector<std::string>{"holds on main"}));
  // What a store gives that is not UTF-8 reaches callers well-formed.
  store_->held = "a\xFF" "b";
  EXPECT_EQ(Pasteboard::stringFromPasteboard(), "a\uFFFDb");
}

#ifdef PASTEBOARD_C_PROGRAM
// A program written in C copies through the C header and reads back; the text stays
// after it has exited.
TEST_F(PasteboardTest, CProgramCopiesAndReads) {
  auto run = zrkeel::testing::runProgram({PASTEBOARD_C_PROGRAM, kAccented});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "copied: " + kAccented + "\n");
  EXPECT_EQ(xclipOutput(), kAccented);
}
#endif

// Without memory for the read's task or the answer's copy: absent, and NULL through
// the C function, never an exception; and a copy either lands whole or not at all.
TEST_F(PasteboardStoreTest, RefusedMemoryGivesTheTextOrAbsent) {
  using namespace zrkeel::testing;
  store_->held = "a text long enough to need memory of its own";
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault([] { return Pasteboard::stringFromPasteboard(); },
                                                        std::equal_to<>(), [](const auto& text) { return !text; }),
            0u);
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                [] {
                  char* text = CopyStringFromPasteboard();
                  AllocationsAllowed bookkeeping;
                  return cText(text);
                },
                std::equal_to<>(), [](const auto& text) { return !text; }),
            0u);
  const std::string copied = "another text long enough to need memory of its own";
  std::size_t refused = refuseEachAllocationOf([&] { Pasteboard::copyToPasteboard(copied); },
                                               [&](bool) {
                                                 store_->held.reset();
                                                 runMainQueue();
                                                 EXPECT_TRUE(!store_->held || *store_->held == copied);
                                               });
  EXPECT_GT(refused, 0u);
}

}  // namespace

/*
 * Runs real system programs and checks what comes back: whether the command succeeded, and its
 * standard output as bytes. The output is optional, so a failed command (absent) differs from a
 * silent one (present but empty). The last test refuses memory during the run and then asks the
 * system whether a child process remains.
 */
#include "zrkeel/platform/foundation/NSTask.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/FailingAllocations.h"

namespace {

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<absent>";
}

TEST(NSTaskTest, ArgumentsArePassedAsTheyAreWithoutAShell) {
  std::optional<std::vector<std::uint8_t>> output;
  // The doubled backslash leaves \n for printf itself to interpret. printf repeats its format for
  // each argument, so every argument shows up in its own brackets, even the empty one.
  ASSERT_TRUE(NSTask::runSyncCommandAtPath("/usr/bin/printf", {"[%s]\\n", "two words", "$HOME", "'q'", "*", ""},
                                           &output));
  EXPECT_EQ(text(output), "[two words]\n[$HOME]\n['q']\n[*]\n[]\n");
}

TEST(NSTaskTest, LargeOutputIsReadWhileTheCommandRuns) {
  // Far beyond a pipe's buffer: a runner that read only at the end would stall.
  std::optional<std::vector<std::uint8_t>> output;
  ASSERT_TRUE(NSTask::runSyncCommandAtPath("/bin/sh", {"-c", "head -c 20000000 /dev/zero; echo end"}, &output));
  ASSERT_TRUE(output);
  ASSERT_EQ(output->size(), 20000004u);
  EXPECT_EQ(std::string(output->end() - 4, output->end()), "end\n");
}

TEST(NSTaskTest, StandardErrorIsKeptOut) {
  std::optional<std::vector<std::uint8_t>> output;
  // A million bytes exceed a pipe's buffer, so the final echo is reached only if standard error
  // does not block the command.
  ASSERT_TRUE(NSTask::runSyncCommandAtPath(
      "/bin/sh", {"-c", "echo out; echo err >&2; head -c 1000000 /dev/zero >&2; echo more"}, &output));
  EXPECT_EQ(text(output), "out\nmore\n");
}

// Covers a nonzero exit after some output, death by a signal, and programs that cannot be started.
TEST(NSTaskTest, FailuresGiveFalseAndLeaveTheOutputAbsent) {
  struct Case {
    std::string path;
    std::vector<std::string> arguments;
  } cases[] = {
      {"/bin/sh", {"-c", "echo partial; exit 3"}},
      {"/bin/sh", {"-c", "kill -9 $$"}},
      {"/no/such/program", {}},
      {"/etc/hostname", {}},  // not executable
      {"", {}},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<std::uint8_t>> output;
    EXPECT_FALSE(NSTask::runSyncCommandAtPath(c.path, c.arguments, &output)) << c.path;
    EXPECT_FALSE(output) << c.path;
  }
}

TEST(NSTaskTest, EmptyOutputIsPresentAndEmpty) {
  std::optional<std::vector<std::uint8_t>> output;
  ASSERT_TRUE(NSTask::runSyncCommandAtPath("/bin/true", {}, &output));
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->empty());
  EXPECT_TRUE(NSTask::runSyncCommandAtPath("/bin/true", {}, nullptr));
}

// Without memory the command counts as failed, its output untouched, and a command
// that was started is still waited for: no child is left behind.
TEST(NSTaskTest, RefusedMemoryFailsTheCommandAndLeavesNoChild) {
  const std::string path = "/bin/echo";
  const std::vector<std::string> arguments{"refused", "memory"};
  auto run = [&] {
    std::optional<std::vector<std::uint8_t>> output;
    const bool ran = NSTask::runSyncCommandAtPath(path, arguments, &output);
    // Returning the output copies its vector; the test's own allocation must not be refused.
    zrkeel::testing::AllocationsAllowed bookkeeping;
    return ran ? output : std::nullopt;
  };
  EXPECT_GT(zrkeel::testing::expectEachRefusalGivesTheAnswerOrTheDefault(
                run, std::equal_to<>(), [](const auto& output) { return !output; }),
            0u);
  // Cleared so that an older error cannot pass for this one. waitpid fails with ECHILD only when
  // no child exists: a running one would give 0, an ended but uncollected one its process id.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace

#include "zrkeel/platform/foundation/NSTask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<absent>";
}

TEST(NSTaskTest, ArgumentsArePassedAsTheyAreWithoutAShell) {
  std::optional<std::vector<std::uint8_t>> output;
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
  ASSERT_TRUE(NSTask::runSyncCommandAtPath(
      "/bin/sh", {"-c", "echo out; echo err >&2; head -c 1000000 /dev/zero >&2; echo more"}, &output));
  EXPECT_EQ(text(output), "out\nmore\n");
}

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

}  // namespace

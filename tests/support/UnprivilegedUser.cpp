#include "tests/support/UnprivilegedRerun.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/ToolRunner.h"

namespace zrkeel::testing {
namespace {

constexpr const char* kRerunVariable = "ZRKEEL_UNPRIVILEGED_RERUN";

// Gives up root for the user nobody, for good; false (with a failure) when it cannot.
bool becomeNobody() {
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) {
    ADD_FAILURE() << "there is no user nobody";
    return false;
  }
  if (setgroups(0, nullptr) != 0 || setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
      setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0) {
    ADD_FAILURE() << "cannot become the user nobody: " << std::strerror(errno);
    return false;
  }
  // A change of user makes the process undumpable, which would keep LeakSanitizer from
  // stopping its threads at exit.
  prctl(PR_SET_DUMPABLE, 1);
  return true;
}

}  // namespace

bool rerunAsUnprivilegedUser() {
  if (geteuid() != 0) return false;
  if (std::getenv(kRerunVariable)) return !becomeNobody();

  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const ToolResult run = runProgram(self, {"--gtest_filter=" + name}, {std::string(kRerunVariable) + "=1"});
  const bool passed = run.status == 0 && run.out.find("[  PASSED  ] 1 test.") != std::string::npos;
  EXPECT_TRUE(passed) << "run again as the user nobody, status " << run.status << ":\n" << run.out << run.err;
  return true;
}

}  // namespace zrkeel::testing

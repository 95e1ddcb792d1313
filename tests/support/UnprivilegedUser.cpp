/*
 * Moves a test from root to the user nobody by running it again in a new process.
 * rerunAsUnprivilegedUser is entered twice: the first time as root, where it starts the same test
 * with kRerunVariable set, and then in that child, where the variable makes it call becomeNobody
 * and let the test body go on.
 */
#include "tests/support/UnprivilegedUser.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "tests/support/ToolRunner.h"

namespace zrkeel::testing {
namespace {

constexpr const char* kRerunVariable = "ZRKEEL_UNPRIVILEGED_RERUN";

}  // namespace

bool becomeNobody(const std::string& folderToHandOver) {
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) return false;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  if (!folderToHandOver.empty()) {
    if (::chown(folderToHandOver.c_str(), uid, gid) != 0) return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folderToHandOver, error)) {
      // lchown changes a symbolic link itself, not the file it points to.
      if (::lchown(entry.path().c_str(), uid, gid) != 0) return false;
    }
    if (error) return false;
  }
  // The user goes last: without root's rights the process could no longer change its groups.
  if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
    return false;
  }
  // A change of user makes the process undumpable, which would keep LeakSanitizer from
  // stopping its threads at exit.
  ::prctl(PR_SET_DUMPABLE, 1);
  return true;
}

bool rerunAsUnprivilegedUser() {
  if (::geteuid() != 0) return false;
  if (std::getenv(kRerunVariable)) {
    if (becomeNobody()) return false;
    ADD_FAILURE() << "cannot become the user nobody";
    // Answers true so that the body does not run as root.
    return true;
  }
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const ToolResult run = runProgram(self, {"--gtest_filter=" + name}, {std::string(kRerunVariable) + "=1"});
  // Exactly one test must have passed, so a skipped one counts as a failure.
  const bool passed = run.status == 0 && run.out.find("[  PASSED  ] 1 test.") != std::string::npos;
  EXPECT_TRUE(passed) << "run again as the user nobody, status " << run.status << ":\n" << run.out << run.err;
  return true;
}

}  // namespace zrkeel::testing

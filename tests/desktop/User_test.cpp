// The logged-in user count, with fake who and awk programs first on PATH.
#include "zrkeel/User.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/ImageTesting.h"
#include "tests/support/FailingAllocations.h"

namespace {

// Puts a folder of fake programs first on PATH for the life of the object.
class FakePrograms {
 public:
  FakePrograms() : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") {
    setenv("PATH", (dir_.path() + ":" + oldPath_).c_str(), 1);
  }
  ~FakePrograms() { setenv("PATH", oldPath_.c_str(), 1); }
  FakePrograms(const FakePrograms&) = delete;
  FakePrograms& operator=(const FakePrograms&) = delete;

  void add(const std::string& name, const std::string& script) {
    std::string path = dir_.file(name);
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    chmod(path.c_str(), 0755);
  }

 private:
  zrkeel::testing::TemporaryDirectory dir_;
  std::string oldPath_;
};

TEST(UserTest, CountsDistinctUsersOfWho) {
  struct Case {
    const char* who;  // the body of the fake who
    std::uint64_t expected;
  } cases[] = {
      // One user on three lines and another on one.
      {"printf 'alice pts/0\\nbob pts/1\\nalice pts/2\\nalice tty1\\n'", 2},
      {"printf 'alice pts/0\\n'", 1},
      // Blank lines and spaces before the first name and after the last.
      {"printf '\\n\\n   alice pts/0\\nbob pts/1\\nalice pts/2   \\n\\n\\n'", 2},
      {"printf '  \\t\\n alice\\n alice \\n bob\\n\\t\\n'", 2},
      // Names compare as exact texts.
      {"printf 'Alice\\nalice\\n'", 2},
      {"printf '\\303\\251lise\\nzo\\303\\253\\n\\303\\251lise\\n'", 2},
      // No logins (a container without utmp) and only white space: nobody.
      {"exit 0", 0},
      {"printf '\\n  \\n\\t\\n'", 0},
      // who fails: awk still ends the pipeline well, with nothing printed.
      {"exit 1", 0},
      // Output that is not UTF-8.
      {"printf 'alice\\n\\377\\376\\n'", 0},
  };
  for (const Case& c : cases) {
    FakePrograms fakes;
    fakes.add("who", c.who);
    EXPECT_EQ(User::loggedInUserCount(), c.expected) << c.who;
  }
}

TEST(UserTest, FailingCommandGivesZero) {
  FakePrograms fakes;
  fakes.add("who", "printf 'alice\\nbob\\n'");
  fakes.add("awk", "cat >/dev/null; echo alice; exit 3");
  EXPECT_EQ(User::loggedInUserCount(), 0u);
}

// Without memory the count cannot be taken: the answer is then 0.
TEST(UserTest, RefusedMemoryGivesTheCountOrZero) {
  FakePrograms fakes;
  fakes.add("who", "printf 'alice pts/0\\nbob pts/1\\nalice pts/2\\n'");
  EXPECT_GT(zrkeel::testing::expectEachRefusalGivesTheAnswerOrTheDefault(
                [] { return User::loggedInUserCount(); }, std::equal_to<>(),
                [](std::uint64_t count) { return count == 0; }),
            0u);
}

}  // namespace

// The clipboard's owner program as the library starts it: a process of its own that
// keeps nothing of the application's, comes up whatever the application's other
// threads are doing, and stops when the library is no longer there to hear its
// report. Against a headless sway of the test's own, with wl-paste as the reader.
#include "platform/detail/DetachedOwner.h"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/detail/wayland/DataControlClipboard.h"
#include "platform/detail/wayland/DataControlOwner.h"
#include "tests/support/SharedCompositorTest.h"
#include "tests/support/Subreaper.h"
#include "tests/support/ToolRunner.h"

extern char** environ;

namespace {

using namespace zrkeel::platform;
using Clock = std::chrono::steady_clock;
using wayland::ClipboardReach;
using zrkeel::testing::runPeer;

std::string wlPaste() { return runPeer({"wl-paste", "--no-newline"}, {}, {}, std::chrono::seconds(10)).out; }

// The adopted owner processes that still run.
std::vector<pid_t> runningOwners() {
  std::vector<pid_t> running;
  for (pid_t pid : zrkeel::testing::adoptedChildren()) {
    if (!zrkeel::testing::processEnded(pid)) running.push_back(pid);
  }
  return running;
}

// What /proc tells of a process: where each descriptor leads, and a field of status.
std::map<int, std::string> descriptorsOf(pid_t pid) {
  std::map<int, std::string> targets;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    targets[std::stoi(entry.path().filename())] = std::filesystem::read_symlink(entry.path(), error).string();
  }
  return targets;
}

std::string statusField(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", name.size() + 1));
  }
  return {};
}

class DetachedOwnerTest : public zrkeel::testing::SharedCompositorTest<DetachedOwnerTest> {
 public:
  static zrkeel::testing::CompositorOptions compositorOptions() { return {zrkeel::testing::CompositorKind::sway}; }

 protected:
  void TearDown() override {
    zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2));
    SharedCompositorTest::TearDown();
  }
};

TEST_F(DetachedOwnerTest, TheOwnerIsAProgramOfItsOwnWithNothingOfTheApplication) {
  // A pipe left open across exec, as careless application code leaves one.
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  signal(SIGUSR2, SIG_IGN);
  ClipboardReach reach = wayland::publishClipboardText("kept apart");
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  signal(SIGUSR2, SIG_DFL);
  const std::string leakedPipe = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(leaked[1]));
  close(leaked[0]);
  close(leaked[1]);
  ASSERT_EQ(reach, ClipboardReach::served);

  std::vector<pid_t> owners = runningOwners();
  ASSERT_EQ(owners.size(), 1u);
  const pid_t owner = owners[0];
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(owner) + "/exe").filename(),
            kClipboardOwnerProgramName);
  EXPECT_NE(getsid(owner), getsid(0));
  // Its standard streams lead nowhere; the rest is its connection to the compositor.
  for (const auto& [fd, target] : descriptorsOf(owner)) {
    if (fd <= STDERR_FILENO) {
      EXPECT_EQ(target, "/dev/null") << fd;
    } else {
      EXPECT_EQ(target.rfind("socket:", 0), 0u) << fd << " leads to " << target;
      EXPECT_NE(target, leakedPipe);
    }
  }
  // No signal blocked; of the standard signals (1 to 31) none ignored but SIGPIPE (a
  // reader that goes away mid-transfer). glibc's spawn leaves its own signals 32 and 33
  // ignored.
  EXPECT_EQ(statusField(owner, "SigBlk"), "0000000000000000");
  const unsigned long long ignored = std::stoull(statusField(owner, "SigIgn"), nullptr, 16);
  EXPECT_EQ(ignored & 0x7FFFFFFFull, 1ull << (SIGPIPE - 1));
  EXPECT_EQ(wlPaste(), "kept apart");
}

// Threads that allocate without pause while the copies start: a copy of this process
// made by fork would hold the allocator's locks as those threads held them, and an
// owner that ran on in it could wait for them for ever.
TEST_F(DetachedOwnerTest, CopiesFromABusyMultiThreadedProcessAreEachServed) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int i = 0; i < 8; ++i) {
    busy.emplace_back([&stop] {
      // Blocks of many sizes, held a while: the allocator keeps refilling its caches.
      std::vector<std::string> kept(1024);
      for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); n += 7919) kept[n % kept.size()].assign(16 + n % 20000, 'x');
    });
  }
  const int copies = 50;
  for (int copy = 0; copy < copies; ++copy) {
    auto start = Clock::now();
    EXPECT_EQ(wayland::publishClipboardText("copy " + std::to_string(copy)), ClipboardReach::served) << copy;
    EXPECT_LT(Clock::now() - start, wayland::kOwnerReportTimeout) << copy;
  }
  stop = true;
  for (std::thread& thread : busy) thread.join();
  EXPECT_EQ(wlPaste(), "copy " + std::to_string(copies - 1));
  // Each owner went once the next one took the selection.
  EXPECT_TRUE(zrkeel::testing::waitUntil([] { return runningOwners().size() == 1; }, std::chrono::seconds(10)))
      << runningOwners().size() << " owners still run";
}

// The program started by hand with the descriptors the library gives it; the report
// pipe's read end is kept open, or closed as by a library that gave up waiting.
struct HandStartedOwner {
  std::optional<char> report;
};

HandStartedOwner startByHand(const std::string& text, bool libraryListens) {
  int textFile = memfd_create("text", MFD_CLOEXEC);
  EXPECT_EQ(write(textFile, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  int ends[2];
  EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  if (!libraryListens) close(ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, textFile, kOwnerTextDescriptor);
  posix_spawn_file_actions_adddup2(&actions, ends[1], kOwnerReportDescriptor);
  const std::string program = ownerProgramPath();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(kWaylandOwner), nullptr};
  pid_t first = -1;
  EXPECT_EQ(posix_spawn(&first, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(textFile);
  close(ends[1]);
  waitpid(first, nullptr, 0);
  HandStartedOwner started;
  if (libraryListens) {
    pollfd p{ends[0], POLLIN, 0};
    char byte = 0;
    if (poll(&p, 1, 10'000) == 1 && read(ends[0], &byte, 1) == 1) started.report = byte;
    close(ends[0]);
  }
  return started;
}

TEST_F(DetachedOwnerTest, AnOwnerWhoseReportNobodyHearsDoesNotServe) {
  HandStartedOwner heard = startByHand("heard", true);
  EXPECT_EQ(heard.report, wayland::kOwnerServing);
  EXPECT_EQ(wlPaste(), "heard");
  EXPECT_EQ(runningOwners().size(), 1u);

  startByHand("unheard", false);
  // It took the selection, learnt that nobody heard, and ended: the text is gone with it.
  EXPECT_TRUE(zrkeel::testing::waitUntil([] { return runningOwners().empty(); }, std::chrono::seconds(10)));
  EXPECT_NE(wlPaste(), "unheard");
}

// An owner that ends without a report (here: asked for a display system it does not
// know) is told at once, not at the end of the wait.
TEST(DetachedOwner, AnOwnerThatEndsWithoutAReportIsToldAtOnce) {
  auto start = Clock::now();
  OwnerStart started = startDetachedOwner("neither", "text", std::chrono::seconds(30));
  EXPECT_LT(Clock::now() - start, kOwnerStartAllowance);
  EXPECT_EQ(started.report, std::nullopt);
  EXPECT_NE(started.failure.find("ended without saying whether it serves"), std::string::npos) << started.failure;
}

}  // namespace

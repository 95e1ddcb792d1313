// The clipboard's owner program as the library starts it: a process of its own that
// keeps nothing of the application's, comes up whatever the application's other
// threads are doing, and stops when the library is no longer there to hear its
// report. For each display system, against a server of the test's own (a headless
// sway, an Xvfb) with its peer as the reader (wl-paste, xclip).
#include "platform/detail/DetachedOwner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/detail/wayland/DataControlClipboard.h"
#include "platform/detail/wayland/DataControlOwner.h"
#include "platform/detail/x11/X11Clipboard.h"
#include "platform/detail/x11/X11SelectionOwner.h"
#include "tests/support/Compositor.h"
#include "tests/support/MissingParts.h"
#include "tests/support/Subreaper.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/XclipPeer.h"
#include "tests/support/XvfbServer.h"

extern char** environ;

namespace {

using namespace zrkeel::platform;
using Clock = std::chrono::steady_clock;
using zrkeel::testing::ScopedSession;

// One display system: how a copy is made, how its peer reads, and the owner's report
// that says it serves.
struct DisplaySystem {
  const char* name;  // the owner program's argument
  std::function<bool(const std::string&)> publish;
  std::function<std::optional<std::string>()> peerRead;
  char serving;
  std::chrono::milliseconds reportTimeout;
};

// Test names and failures show the display system, not the struct's bytes.
void PrintTo(const DisplaySystem& system, std::ostream* out) { *out << system.name; }

const std::vector<DisplaySystem>& displaySystems() {
  static const std::vector<DisplaySystem> systems{
      {kWaylandOwner,
       [](const std::string& text) { return wayland::publishClipboardText(text) == wayland::ClipboardReach::served; },
       []() -> std::optional<std::string> {
         auto pasted = zrkeel::testing::runPeer({"wl-paste", "--no-newline"}, {}, {}, std::chrono::seconds(10));
         if (pasted.status != 0) return std::nullopt;
         return pasted.out;
       },
       wayland::kOwnerServing, wayland::kOwnerReportTimeout},
      {kX11Owner, [](const std::string& text) {
         return x11::publishClipboardText(text).outcome == DisplayServiceOutcome::succeeded;
       },
       [] { return zrkeel::testing::xclipOutput(); }, x11::kOwnerOwning, x11::kOwnerReportTimeout},
  };
  return systems;
}

// The adopted owner processes that still run.
std::vector<pid_t> runningOwners() {
  std::vector<pid_t> running;
  for (pid_t pid : zrkeel::testing::adoptedChildren()) {
    if (!zrkeel::testing::processEnded(pid)) running.push_back(pid);
  }
  return running;
}

// Where each of a process's descriptors leads.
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

class DetachedOwnerTest : public ::testing::TestWithParam<DisplaySystem> {
 public:
  static void SetUpTestSuite() {
    compositor() = std::make_unique<zrkeel::testing::Compositor>(zrkeel::testing::CompositorOptions{});
    xvfb() = std::make_unique<zrkeel::testing::XvfbServer>();
  }
  static void TearDownTestSuite() {
    xvfb().reset();
    compositor().reset();
  }

 protected:
  void SetUp() override {
    zrkeel::testing::becomeSubreaper();
    if (GetParam().name == std::string(kWaylandOwner)) {
      if (!compositor()->running()) return zrkeel::testing::skipForMissing("sway", compositor()->error());
      std::vector<std::string> settings = compositor()->environment();
      settings.push_back("DISPLAY");
      session_.emplace(settings);
    } else {
      if (!xvfb()->running()) return zrkeel::testing::skipForMissing("Xvfb", xvfb()->error());
      session_.emplace(std::vector<std::string>{"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY=" + xvfb()->display()});
    }
  }
  void TearDown() override {
    zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2));
    session_.reset();
  }

 private:
  static std::unique_ptr<zrkeel::testing::Compositor>& compositor() {
    static std::unique_ptr<zrkeel::testing::Compositor> instance;
    return instance;
  }
  static std::unique_ptr<zrkeel::testing::XvfbServer>& xvfb() {
    static std::unique_ptr<zrkeel::testing::XvfbServer> instance;
    return instance;
  }
  std::optional<ScopedSession> session_;
};

TEST_P(DetachedOwnerTest, TheOwnerIsAProgramOfItsOwnWithNothingOfTheApplication) {
  // A pipe left open across exec, as careless application code leaves one; a blocked
  // and an ignored signal.
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  signal(SIGUSR2, SIG_IGN);
  const bool served = GetParam().publish("kept apart");
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  signal(SIGUSR2, SIG_DFL);
  const std::string leakedPipe = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(leaked[1]));
  close(leaked[0]);
  close(leaked[1]);
  ASSERT_TRUE(served);

  std::vector<pid_t> owners = runningOwners();
  ASSERT_EQ(owners.size(), 1u);
  const pid_t owner = owners[0];
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(owner) + "/exe").filename(),
            kClipboardOwnerProgramName);
  EXPECT_NE(getsid(owner), getsid(0));
  // Its standard streams lead nowhere; the rest is its connection to the display.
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
  EXPECT_EQ(GetParam().peerRead(), "kept apart");
}

// Threads that allocate without pause while the copies start: a copy of this process
// made by fork would hold the allocator's locks as those threads held them, and an
// owner that ran on in it could wait for them for ever.
TEST_P(DetachedOwnerTest, CopiesFromABusyMultiThreadedProcessAreEachServed) {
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
    EXPECT_TRUE(GetParam().publish("copy " + std::to_string(copy))) << copy;
    EXPECT_LT(Clock::now() - start, GetParam().reportTimeout) << copy;
  }
  stop = true;
  for (std::thread& thread : busy) thread.join();
  EXPECT_EQ(GetParam().peerRead(), "copy " + std::to_string(copies - 1));
  // Each owner went once the next one took the selection.
  EXPECT_TRUE(zrkeel::testing::waitUntil([] { return runningOwners().size() == 1; }, std::chrono::seconds(10)))
      << runningOwners().size() << " owners still run";
}

// Starts the program by hand with the descriptors the library gives it; the report
// pipe's read end stays open (the byte it got is answered), or is closed at once as by
// a library that gave up waiting.
std::optional<char> startByHand(const char* displaySystem, const std::string& text, bool libraryListens) {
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
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(displaySystem), nullptr};
  pid_t first = -1;
  EXPECT_EQ(posix_spawn(&first, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(textFile);
  close(ends[1]);
  waitpid(first, nullptr, 0);
  std::optional<char> report;
  if (libraryListens) {
    pollfd p{ends[0], POLLIN, 0};
    char byte = 0;
    if (poll(&p, 1, 10'000) == 1 && read(ends[0], &byte, 1) == 1) report = byte;
    close(ends[0]);
  }
  return report;
}

TEST_P(DetachedOwnerTest, AnOwnerWhoseReportNobodyHearsDoesNotServe) {
  EXPECT_EQ(startByHand(GetParam().name, "heard", true), GetParam().serving);
  EXPECT_EQ(GetParam().peerRead(), "heard");
  EXPECT_EQ(runningOwners().size(), 1u);

  startByHand(GetParam().name, "unheard", false);
  // It took the selection, learnt that nobody heard, and ended: the text went with it.
  EXPECT_TRUE(zrkeel::testing::waitUntil([] { return runningOwners().empty(); }, std::chrono::seconds(10)));
  EXPECT_NE(GetParam().peerRead(), "unheard");
}

INSTANTIATE_TEST_SUITE_P(EachDisplaySystem, DetachedOwnerTest, ::testing::ValuesIn(displaySystems()),
                         [](const auto& instance) { return std::string(instance.param.name); });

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

// Whether a session has Evolution Data Server, asked without starting anything.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/eventkit/detail/EdsSession.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/PrivateEds.h"
#include "tests/support/SilentSocket.h"

namespace {

using namespace zrkeel::testing;
using zrkeel::platform::eventkit::checkSessionForEds;
using zrkeel::platform::eventkit::sessionBusAddress;

// Checks how a session's bus address is found, whether EDS is reported on that bus, and how long
// the answer takes. The tests clear the session variables, point one of them at an empty folder, a
// private bus or a silent socket, and where an answer is wanted let check() run
// checkSessionForEds() with this bound. SessionVariables is declared first in a test so that it is
// destroyed last, putting the environment back after the buses and sockets are gone.
constexpr auto kBound = std::chrono::milliseconds(1500);

// An unset present means the callback has not run, which is different from an answer of false.
struct Answer {
  std::optional<bool> present;
  std::chrono::milliseconds took{0};
};

// Runs one check on a main context of the test's own, as the platform's thread would.
Answer check() {
  // GIO delivers an asynchronous result to the context that was the thread's default when the call
  // began, so the push has to come before the check.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  Answer answer;
  auto started = std::chrono::steady_clock::now();
  checkSessionForEds(kBound, [&](bool present) {
    answer.present = present;
    answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  });
  // Far beyond kBound, so that a missing answer ends as an unset present, which the callers assert
  // on.
  auto until = started + std::chrono::seconds(10);
  while (!answer.present && std::chrono::steady_clock::now() < until) g_main_context_iteration(context, TRUE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return answer;
}

// The session variables as a test sets them, put back afterwards.
class SessionVariables {
 public:
  SessionVariables() {
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. A
      // variable that was not set is not saved.
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      unsetenv(name);
    }
  }
  ~SessionVariables() {
    // Clearing both first leaves a variable that was unset before the test unset again, not empty.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(EdsSession, NoBusMeansNoEdsAtOnce) {
  SessionVariables session;
  TemporaryDirectory runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);  // without a bus socket in it
  EXPECT_FALSE(sessionBusAddress());
  Answer answer = check();
  ASSERT_TRUE(answer.present);
  EXPECT_FALSE(*answer.present);
  // Far below the 1500 ms bound: without an address there is nothing to wait for.
  EXPECT_LT(answer.took, std::chrono::milliseconds(100));
}

TEST(EdsSession, TheRuntimeFoldersBusIsTheSessionBus) {
  SessionVariables session;
  TemporaryDirectory runtime;
  // The socket's name matters: with no address variable set, the session bus is the one called bus
  // in the runtime folder.
  SilentSocket bus(runtime.file("bus"), false);
  ASSERT_TRUE(bus.ready());
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  EXPECT_EQ(sessionBusAddress().value_or(""), bus.address());
}

TEST(EdsSession, FindsTheRegistryRunningOrActivatableAndStartsNothing) {
  SessionVariables session;
  for (bool running : {true, false}) {
    SCOPED_TRACE(running ? "running" : "activatable");
    PrivateEdsOptions options;
    // With false the services are installed but not started, so their names are activatable and
    // have no owner.
    options.startServices = running;
    PrivateEds eds(options);
    ASSERT_TRUE(eds.running()) << eds.error();
    setenv("DBUS_SESSION_BUS_ADDRESS", eds.address().c_str(), 1);
    Answer answer = check();
    ASSERT_TRUE(answer.present);
    EXPECT_TRUE(*answer.present);
    EXPECT_LT(answer.took, kBound);
    // Asked after the check: in the activatable pass a name with an owner would mean that the
    // check had started the service.
    EXPECT_EQ(eds.ownerOf(kEdsSourcesName).has_value(), running);
    EXPECT_EQ(eds.ownerOf(kEdsCalendarName).has_value(), running);
  }
}

TEST(EdsSession, ABusWithoutEdsHasNone) {
  SessionVariables session;
  PrivateEdsOptions options;
  options.installed = false;
  PrivateEds bus(options);
  ASSERT_TRUE(bus.running()) << bus.error();
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  Answer answer = check();
  ASSERT_TRUE(answer.present);
  EXPECT_FALSE(*answer.present);
  // The bus is still up, so the answer came from a bus without EDS and not from a lost connection.
  EXPECT_TRUE(bus.busRunning());
}

TEST(EdsSession, ABusThatNeverAnswersIsGivenUpAfterTheBound) {
  SessionVariables session;
  TemporaryDirectory folder;
  SilentSocket silent(folder.file("silent"));
  ASSERT_TRUE(silent.ready());
  setenv("DBUS_SESSION_BUS_ADDRESS", silent.address().c_str(), 1);
  Answer answer = check();
  ASSERT_TRUE(answer.present);
  EXPECT_FALSE(*answer.present);
  // The answer has to fall between 1450 and 2500 ms: the check really waited, give or take timer
  // rounding, and then gave up.
  EXPECT_GE(answer.took, kBound - std::chrono::milliseconds(50));
  EXPECT_LT(answer.took, kBound + std::chrono::milliseconds(1000));
}

}  // namespace

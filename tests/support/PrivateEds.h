#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>


// An Evolution Data Server of the test's own: a session bus started from a
// configuration whose only services are EDS's (the source registry, the calendar and
// address-book factories and the user prompter, so that no keyring, settings daemon or
// online-accounts service is ever activated), HOME and the XDG folders in a temporary
// folder, no registry modules (no online accounts, no secret monitor), the registry and
// the calendar factory started and waited for. Everything it started is stopped by the
// process ids the bus reports for its clients (the factory's changes when it exits and
// comes back), when the object goes or the bus is killed; a test process that dies
// without its destructors takes the bus with it (its parent-death signal), and the
// services leave with their bus; the next private EDS removes such a test's folder.
namespace zrkeel::testing {

inline constexpr const char* kEdsSourcesName = "org.gnome.evolution.dataserver.Sources5";
inline constexpr const char* kEdsCalendarName = "org.gnome.evolution.dataserver.Calendar8";

struct PrivateEdsOptions {
  bool installed = true;      // false: a session bus that has no EDS services at all
  bool startServices = true;  // false: the services are only activatable, as on a fresh login
};

class PrivateEds {
 public:
  explicit PrivateEds(PrivateEdsOptions options = {});
  ~PrivateEds();
  PrivateEds(const PrivateEds&) = delete;
  PrivateEds& operator=(const PrivateEds&) = delete;

  // Whether the bus, and the registry and the calendar factory when asked for, came up
  // in time.
  bool running() const { return !address_.empty(); }
  const std::string& error() const { return error_; }
  // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }
  // NAME=VALUE settings that put a program on this EDS: the bus, HOME, the XDG folders,
  // in-memory settings, and no registry modules.
  std::vector<std::string> environment() const;
  // Puts this process on the bus (and in-memory settings), before its first use of the
  // session bus.
  void useInThisProcess() const;
  // The folder everything lives in (removed with the object).
  const std::string& root() const { return root_; }

  // The process that owns the bus name, absent when none does (or the bus is gone).
  std::optional<pid_t> ownerOf(const std::string& name) const;
  // Asks the bus to start the service of the name and waits for it; false when it did
  // not start in time.
  bool startService(const std::string& name) const;
  // Ends the process at once (SIGKILL) and waits until it is gone.
  static bool killProcess(pid_t pid);

  // Kills the bus daemon (SIGKILL), as a crash would; the services, which lose their
  // bus, are stopped too. Everything is gone when this returns.
  void killBus();
  // Whether the bus daemon still runs.
  bool busRunning() const { return bus_ > 0; }

 private:
  void stop(bool killBusFirst);
  // Every process with a connection to the bus but this one, as the bus reports them.
  std::vector<pid_t> clientsOfBus() const;

  std::string file(const std::string& name) const { return root_ + "/" + name; }

  std::string root_;
  pid_t bus_ = -1;
  std::string address_;
  std::string error_;
  std::vector<pid_t> started_;  // the services seen so far
};

}  // namespace zrkeel::testing

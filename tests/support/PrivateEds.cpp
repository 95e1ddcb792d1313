#include "tests/support/PrivateEds.h"

#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace zrkeel::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kStopTimeout = std::chrono::seconds(5);
constexpr int kBusCallMilliseconds = 5000;
constexpr const char* kServiceFolder = "/usr/share/dbus-1/services";
constexpr const char* kServices[] = {kEdsSourcesName, kEdsCalendarName, "org.gnome.evolution.dataserver.AddressBook10",
                                     "org.gnome.evolution.dataserver.UserPrompter0"};

std::string busConfiguration(const std::string& runtime, const std::string& services) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:dir=" + runtime + "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <servicedir>" + services + "</servicedir>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// A connection of the harness's own to the bus (never the process's shared one, which
// the library under test uses), that the bus's end does not end this process.
GDBusConnection* connectTo(const std::string& address) {
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
  return bus;
}

// A call to the bus itself; null when it failed.
GVariant* callBus(GDBusConnection* bus, const char* method, GVariant* parameters, const char* replyType) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     method, parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                     kBusCallMilliseconds, nullptr, nullptr);
}

std::optional<pid_t> pidOfName(GDBusConnection* bus, const char* name) {
  GVariant* reply = callBus(bus, "GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)");
  if (!reply) return std::nullopt;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return static_cast<pid_t>(pid);
}

// Whether the process has ended: reaped when it is our child (services come to us when
// the bus's activation helper exits: this process is a subreaper), else gone or a
// zombie of someone else.
bool ended(pid_t pid) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid) return true;
  if (r == 0) return false;
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::size_t close = text.rfind(')');
  return close == std::string::npos || (close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X'));
}

// Waits for the processes to end, at most the timeout; answers those still running.
std::vector<pid_t> waitForEnd(std::vector<pid_t> pids, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::erase_if(pids, ended);
    if (pids.empty() || std::chrono::steady_clock::now() > deadline) return pids;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The folders of private EDSs whose test ended without removing them (killed, or
// aborted by a sanitizer): their owner's process is gone.
void removeFoldersOfDeadOwners() {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", failed)) {
    if (entry.path().filename().string().rfind("zrkeel-eds-", 0) != 0) continue;
    pid_t owner = 0;
    std::ifstream(entry.path() / "owner") >> owner;
    if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), failed);
  }
}

}  // namespace

PrivateEds::PrivateEds(PrivateEdsOptions options) {
  removeFoldersOfDeadOwners();
  char pattern[] = "/tmp/zrkeel-eds-XXXXXX";
  if (!mkdtemp(pattern)) {
    error_ = "no temporary folder";
    return;
  }
  root_ = pattern;
  std::ofstream(file("owner")) << getpid() << "\n";
  // Services started by the bus are orphaned by its activation helper; they come to
  // this process, which reaps them, instead of becoming zombies of pid 1.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  for (const char* folder : {"home", "config", "data", "cache", "runtime", "services", "modules"}) {
    std::filesystem::create_directories(file(folder));
  }
  chmod(file("runtime").c_str(), 0700);
  for (const char* service : kServices) {
    if (!options.installed) break;
    std::string name = std::string(service) + ".service";
    std::error_code failed;
    std::filesystem::copy_file(std::string(kServiceFolder) + "/" + name, file("services/" + name), failed);
    if (failed) {
      error_ = "EDS is not installed (" + name + ": " + failed.message() + ")";
      return;
    }
  }
  std::ofstream(file("bus.conf")) << busConfiguration(file("runtime"), file("services"));

  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  constexpr int kChildFd = 3;
  ChildSetup setup;
  setup.moreFds = {{fds[1], kChildFd}};
  setup.environment = environment();
  // The bus dies with this process, also when it ends without running its destructors
  // (a sanitizer's abort, a crash); EDS's services leave when their bus goes.
  bus_ = startChild({"setpriv", "--pdeathsig", "KILL", "dbus-daemon", "--config-file=" + file("bus.conf"), "--nofork",
                     "--print-address=" + std::to_string(kChildFd)},
                    setup);
  close(fds[1]);
  if (bus_ <= 0) {
    close(fds[0]);
    error_ = "cannot start dbus-daemon";
    return;
  }
  std::optional<std::string> address = readLineFrom(fds[0], kStartTimeout);
  close(fds[0]);
  if (!address) {
    stopChild(bus_);
    error_ = "dbus-daemon did not report its address in time";
    return;
  }
  address_ = *address;
  for (const char* name : {kEdsSourcesName, kEdsCalendarName}) {
    if (!options.installed || !options.startServices) break;
    if (!startService(name)) {
      error_ = std::string("EDS service ") + name + " did not start";
      stop(false);
      return;
    }
  }
}

PrivateEds::~PrivateEds() {
  stop(false);
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> PrivateEds::environment() const {
  std::vector<std::string> settings{
      "HOME=" + file("home"),
      "XDG_CONFIG_HOME=" + file("config"),
      "XDG_DATA_HOME=" + file("data"),
      "XDG_CACHE_HOME=" + file("cache"),
      "XDG_RUNTIME_DIR=" + file("runtime"),
      "GSETTINGS_BACKEND=memory",
      "GIO_USE_VFS=local",
      "GIO_USE_VOLUME_MONITOR=unix",
      "EDS_REGISTRY_MODULES=" + file("modules"),
      "DISPLAY",
      "WAYLAND_DISPLAY",
      "LANG=C.UTF-8",
  };
  if (!address_.empty()) settings.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
  return settings;
}

void PrivateEds::useInThisProcess() const {
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("GIO_USE_VFS", "local", 1);
}

std::optional<pid_t> PrivateEds::ownerOf(const std::string& name) const {
  if (address_.empty() || bus_ <= 0) return std::nullopt;
  GDBusConnection* bus = connectTo(address_);
  if (!bus) return std::nullopt;
  std::optional<pid_t> pid = pidOfName(bus, name.c_str());
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return pid;
}

bool PrivateEds::startService(const std::string& name) const {
  GDBusConnection* bus = connectTo(address_);
  if (!bus) return false;
  GVariant* reply = callBus(bus, "StartServiceByName", g_variant_new("(su)", name.c_str(), 0u), "(u)");
  bool started = reply != nullptr;
  if (reply) g_variant_unref(reply);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return started;
}

bool PrivateEds::killProcess(pid_t pid) {
  if (pid <= 0) return false;
  kill(pid, SIGKILL);
  return waitForEnd({pid}, kStopTimeout).empty();
}

std::vector<pid_t> PrivateEds::clientsOfBus() const {
  std::vector<pid_t> pids;
  GDBusConnection* bus = address_.empty() || bus_ <= 0 ? nullptr : connectTo(address_);
  if (!bus) return pids;
  if (GVariant* reply = callBus(bus, "ListNames", nullptr, "(as)")) {
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const char* name = nullptr;
    while (g_variant_iter_next(names, "&s", &name)) {
      if (name[0] != ':') continue;  // unique names: one a connection
      if (auto pid = pidOfName(bus, name); pid && *pid != getpid() && *pid != bus_) pids.push_back(*pid);
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return pids;
}

void PrivateEds::killBus() { stop(true); }

void PrivateEds::stop(bool killBusFirst) {
  if (bus_ <= 0) return;
  // The services first, while the bus still says who they are.
  std::vector<pid_t> services = clientsOfBus();
  if (killBusFirst) {
    kill(bus_, SIGKILL);
  } else {
    for (pid_t pid : services) kill(pid, SIGTERM);
    kill(bus_, SIGTERM);
  }
  services.push_back(bus_);
  // Without their bus the services leave by themselves; whatever has not in time is killed.
  for (pid_t pid : waitForEnd(services, kStopTimeout)) kill(pid, SIGKILL);
  waitForEnd(services, kStopTimeout);
  bus_ = -1;
}

}  // namespace zrkeel::testing

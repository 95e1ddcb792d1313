/*
 * Runs a headless compositor in its own folder under /tmp and puts clients into its session. The
 * constructor makes the folder, start builds the command line for the kind, spawns it and polls
 * until a Wayland client gets an answer, and XWayland is awaited last. A failure is kept in error_
 * rather than thrown, so the destructor still runs and removes what was made. Socket names and the
 * display found on the way feed environment(), which the clients and swaymsg run with.
 */
#include "tests/support/Compositor.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "tests/support/ChildProcess.h"
#include "tests/support/Subreaper.h"
#include "tests/support/ToolRunner.h"

namespace zrkeel::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
// sway refuses to run as root; it runs as nobody.
constexpr uid_t kSwayUser = 65534;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The inner scope closes the stream, and so flushes the text, before the mode is set. chmod
// applies the mode whatever the umask is; sway's user must be able to read its files.
bool writeFile(const std::string& path, const std::string& text, mode_t mode) {
  {
    std::ofstream out(path);
    out << text;
    if (!out) return false;
  }
  return chmod(path.c_str(), mode) == 0;
}

// The first entry of the folder whose name starts with the prefix and does not end in
// the excluded suffix.
std::string entryWithPrefix(const std::string& folder, const std::string& prefix, const std::string& excluded = {}) {
  std::string found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.rfind(prefix, 0) != 0) continue;
      // For the prefix wayland- and the suffix .lock, wayland-1.lock is passed over. readdir
      // promises no order, so the lock file could otherwise be taken for the socket.
      if (!excluded.empty() && name.size() >= excluded.size() &&
          name.compare(name.size() - excluded.size(), excluded.size(), excluded) == 0)
        continue;
      found = name;
      break;
    }
    closedir(dir);
  }
  return found;
}

// Whether a client connected to the socket gets the answer to a round trip in time,
// with at least the number of outputs among the globals (a compositor may open its
// socket before it has made them).
bool compositorAnswers(const std::string& path, int outputs, std::chrono::milliseconds timeout) {
  wl_display* display = wl_display_connect(path.c_str());
  if (!display) return false;
  struct Probe {
    bool answered = false;
    int outputs = 0;
  } probe;
  // Requests are handled in order, so the globals that exist when the registry is asked for are
  // counted before the later sync is answered.
  wl_registry* registry = wl_display_get_registry(display);
  static const wl_registry_listener registryListener{
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (interface && std::string_view(interface) == wl_output_interface.name) ++static_cast<Probe*>(data)->outputs;
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(registry, &registryListener, &probe);
  wl_callback* callback = wl_display_sync(display);
  static const wl_callback_listener listener{
      [](void* data, wl_callback*, uint32_t) { static_cast<Probe*>(data)->answered = true; }};
  wl_callback_add_listener(callback, &listener, &probe);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!probe.answered && std::chrono::steady_clock::now() < deadline) {
    if (wl_display_dispatch_pending(display) < 0) break;
    if (probe.answered) break;
    // Non-zero means events are already queued: loop to dispatch them first. After a zero, the
    // read must be completed or cancelled, as both branches below do.
    if (wl_display_prepare_read(display) != 0) continue;
    wl_display_flush(display);
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      if (wl_display_read_events(display) < 0) break;
    } else {
      wl_display_cancel_read(display);
    }
  }
  wl_callback_destroy(callback);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return probe.answered && probe.outputs >= outputs;
}

// Stream output drops trailing zeros: 1.0 becomes 1 and 1.5 stays 1.5, where std::to_string would
// give 1.500000.
std::string formatScale(double scale) {
  std::ostringstream s;
  s << scale;
  return s.str();
}

// The X display whose lock file names the process (XWayland's sockets are the
// compositor's own).
std::string xDisplayLockedBy(pid_t pid) {
  // atol skips the blanks that pad the pid. For pid 4321 found in /tmp/.X5-lock the answer is :5;
  // no match gives an empty string, which startXWayland takes as not ready yet.
  for (int n = 0; n < 1000; ++n) {
    std::string lock = readFile("/tmp/.X" + std::to_string(n) + "-lock");
    if (!lock.empty() && std::atol(lock.c_str()) == pid) return ":" + std::to_string(n);
  }
  return {};
}

}  // namespace

Compositor::Compositor(CompositorOptions options) : kind_(options.kind) {
  becomeSubreaper();
  char folder[] = "/tmp/zrkeel-wayland-XXXXXX";
  if (!mkdtemp(folder)) {
    error_ = "cannot make a runtime folder";
    return;
  }
  runtimeDir_ = folder;
  // mkdtemp gives the folder mode 0700, so sway's user could not enter it without owning it.
  // Changing the owner needs root.
  if (kind_ == CompositorKind::sway && chown(folder, kSwayUser, kSwayUser) != 0) {
    error_ = "cannot give the runtime folder to sway's user";
    return;
  }
  if (!start(options)) {
    if (error_.empty()) error_ = std::string(name()) + " did not start in time";
    return;
  }
  if (options.xwayland && !startXWayland()) error_ = std::string(name()) + "'s XWayland did not start in time";
}

const char* Compositor::name() const {
  switch (kind_) {
    case CompositorKind::sway:
      return "sway";
    case CompositorKind::kwin:
      return "kwin_wayland";
    case CompositorKind::weston:
      return "weston";
  }
  return "compositor";
}

bool Compositor::start(const CompositorOptions& options) {
  ChildSetup setup;
  // Names without = are unset, which keeps the compositor from attaching to a session the test was
  // started in.
  setup.environment = {"XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_, "XDG_CONFIG_HOME=" + runtimeDir_ + "/config",
                       "XDG_CACHE_HOME=" + runtimeDir_ + "/cache", "XDG_DATA_HOME=" + runtimeDir_ + "/data",
                       "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "SWAYSOCK", "ZRKEEL_DESKTOP_BACKEND"};
  setup.error.path = runtimeDir_ + "/log";
  std::vector<std::string> argv;
  switch (kind_) {
    case CompositorKind::sway: {
      std::string config = runtimeDir_ + "/sway.conf";
      if (!writeFile(config, options.xwayland ? "xwayland enable\n" : "xwayland disable\n", 0644)) return false;
      setup.environment.insert(setup.environment.end(),
                               {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
      argv = {"setpriv", "--reuid=" + std::to_string(kSwayUser), "--regid=" + std::to_string(kSwayUser),
              "--clear-groups", "sway", "-c", config};
      break;
    }
    case CompositorKind::kwin: {
      // The installed binary carries a file capability that a sandbox may refuse to
      // grant; a plain copy of it runs everywhere.
      std::string bin = runtimeDir_ + "/bin";
      std::error_code e;
      std::filesystem::create_directory(bin, e);
      std::filesystem::copy_file("/usr/bin/kwin_wayland", bin + "/kwin_wayland", e);
      if (e) {
        error_ = "cannot copy kwin_wayland: " + e.message();
        return false;
      }
      // A fixed name cannot clash, since runtimeDir_ is unique to this object.
      socketName_ = "wayland-zrkeel";
      if (!options.grantedPrograms.empty() && !grantRestrictedInterfaces(options.grantedPrograms, setup.environment))
        return false;
      argv = {bin + "/kwin_wayland", "--virtual", "--socket", socketName_, "--width", std::to_string(options.width),
              "--height", std::to_string(options.height), "--scale", formatScale(options.scale), "--output-count",
              std::to_string(options.outputs), "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"};
      if (options.xwayland) argv.push_back("--xwayland");
      break;
    }
    case CompositorKind::weston:
      socketName_ = "wayland-zrkeel";
      // weston is given a whole scale: the cast cuts 1.5 to 1.
      argv = {"weston", "--backend=headless-backend.so", "--socket=" + socketName_,
              "--width=" + std::to_string(options.width), "--height=" + std::to_string(options.height),
              "--scale=" + std::to_string(static_cast<int>(options.scale)), "--idle-time=0", "--no-config"};
      if (options.xwayland) argv.push_back("--xwayland");
      break;
  }
  pid_ = startChild(argv, setup);
  if (pid_ <= 0) {
    error_ = std::string("cannot start ") + name();
    return false;
  }
  // sway and weston start with one output; KWin with the number asked for.
  const int outputs = kind_ == CompositorKind::kwin ? options.outputs : 1;
  // An ended process makes the predicate true, which stops the polling early; the check after the
  // wait then turns that into false, and the constructor reports it.
  return waitUntil(
      [this, outputs] {
        if (processEnded(pid_)) return true;  // gave up: reported below
        if (kind_ == CompositorKind::sway) {
          // sway picks its own socket name, so it is looked up again on each try. Its IPC socket
          // must be there too, as swaymsg needs it.
          socketName_ = entryWithPrefix(runtimeDir_, "wayland-", ".lock");
          std::string ipc = entryWithPrefix(runtimeDir_, "sway-ipc.");
          if (socketName_.empty() || ipc.empty()) return false;
          swaySocket_ = runtimeDir_ + "/" + ipc;
        } else if (access(socketPath().c_str(), F_OK) != 0) {
          return false;
        }
        return compositorAnswers(socketPath(), outputs, std::chrono::seconds(2));
      },
      kStartTimeout) &&
         !processEnded(pid_);
}

// KWin finds a client's grants in the desktop entry whose Exec is the client's
// executable, through the service cache that kbuildsycoca5 builds from XDG_DATA_HOME.
bool Compositor::grantRestrictedInterfaces(const std::vector<std::string>& programs,
                                           const std::vector<std::string>& environment) {
  std::string applications = runtimeDir_ + "/data/applications";
  std::error_code e;
  std::filesystem::create_directories(applications, e);
  if (e) {
    error_ = "cannot make the desktop entries' folder: " + e.message();
    return false;
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (!writeFile(applications + "/zrkeel-granted-" + std::to_string(i) + ".desktop",
                   "[Desktop Entry]\nType=Application\nName=granted " + std::to_string(i) + "\nExec=" + programs[i] +
                       "\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_plasma_window_management\n",
                   0644)) {
      error_ = "cannot write a desktop entry";
      return false;
    }
  }
  // Must run before KWin starts, and with the same environment, so that the cache is built from
  // and stored under the folders KWin will read.
  ToolResult built = runPeer({"kbuildsycoca5", "--noincremental"}, environment, {}, kStartTimeout);
  if (built.status != 0) {
    error_ = "kbuildsycoca5 did not build the service cache: " + built.err;
    return false;
  }
  return true;
}

bool Compositor::startXWayland() {
  if (kind_ == CompositorKind::sway) {
    // sway starts XWayland on the first X connection and lets in only its own user: a
    // command it runs admits root and says which display it is.
    std::string script = runtimeDir_ + "/admit-root.sh";
    std::string answer = runtimeDir_ + "/x-display";
    // The display is written to a .part file and renamed, so the awaited name appears only with
    // its content whole.
    if (!writeFile(script,
                   "#!/bin/sh\nxhost +si:localuser:root >/dev/null 2>&1 && echo \"$DISPLAY\" > " + answer +
                       ".part && mv " + answer + ".part " + answer + "\n",
                   0755))
      return false;
    if (!swaymsg({"exec", script})) return false;
    if (!waitUntil([&answer] { return access(answer.c_str(), F_OK) == 0; }, kStartTimeout)) return false;
    xDisplay_ = readFile(answer);
    while (!xDisplay_.empty() && xDisplay_.back() == '\n') xDisplay_.pop_back();
    return !xDisplay_.empty();
  }
  // The predicate stores what it finds; after a timeout xDisplay_ is empty and environment()
  // unsets DISPLAY.
  return waitUntil([this] { return !(xDisplay_ = xDisplayLockedBy(pid_)).empty(); }, kStartTimeout);
}

// The order matters: the selection is cleared while the compositor can still answer, clients stop
// before it, and the folder goes only after the processes that used it.
Compositor::~Compositor() {
  // A wl-copy still serving the selection removes its buffer in /tmp only when another
  // client takes the selection, not when its compositor goes: take it first.
  if (pid_ > 0 && kind_ != CompositorKind::weston && !socketName_.empty()) {
    runPeer({"wl-copy", "--clear"}, environment(), {}, std::chrono::seconds(2));
  }
  // stopChild ignores -1, so clients already ended by stopClient are skipped.
  for (pid_t& client : clients_) stopChild(client);
  stopChild(pid_);
  // XWayland, clipboard owners and the like, adopted once their parents went.
  endAdoptedChildren(std::chrono::seconds(2));
  if (!runtimeDir_.empty()) {
    std::error_code e;
    std::filesystem::remove_all(runtimeDir_, e);
  }
}

// An empty swaySocket_ or xDisplay_ becomes a bare name, which environmentWith and ScopedSession
// take as unset.
std::vector<std::string> Compositor::environment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir_,
          "WAYLAND_DISPLAY=" + socketName_,
          swaySocket_.empty() ? "SWAYSOCK" : "SWAYSOCK=" + swaySocket_,
          xDisplay_.empty() ? "DISPLAY" : "DISPLAY=" + xDisplay_,
          "WAYLAND_SOCKET",
          "ZRKEEL_DESKTOP_BACKEND"};
}

// HOME is the private folder, so what a client stores there goes with it. A failed start answers
// -1 and is not recorded.
pid_t Compositor::startClient(const std::vector<std::string>& argv, const std::vector<std::string>& moreEnvironment) {
  ChildSetup setup;
  setup.environment = environment();
  setup.environment.push_back("HOME=" + runtimeDir_);
  setup.environment.insert(setup.environment.end(), moreEnvironment.begin(), moreEnvironment.end());
  pid_t pid = startChild(argv, setup);
  if (pid > 0) clients_.push_back(pid);
  return pid;
}

// The entry becomes -1 but stays in clients_; a pid not started here is ignored.
void Compositor::stopClient(pid_t pid) {
  for (pid_t& client : clients_) {
    if (client == pid) stopChild(client);
  }
}

std::optional<std::string> Compositor::swaymsg(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv{"swaymsg"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ToolResult result = runPeer(argv, environment(), {}, std::chrono::seconds(10));
  if (result.status != 0) return std::nullopt;
  return result.out;
}

void Compositor::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  // Reaps the process and takes it off the list of started children. With pid_ at -1, running() is
  // false and the destructor skips wl-copy but still stops clients and removes the folder.
  waitForChild(pid_, std::chrono::seconds(5));
  pid_ = -1;
}

// A bare NAME has no =, so substr takes it whole; NAME= sets an empty value. The environment
// belongs to the whole process, so no other thread should use it while it changes.
ScopedSession::ScopedSession(const std::vector<std::string>& settings) {
  for (const std::string& setting : settings) {
    std::size_t equals = setting.find('=');
    std::string name = setting.substr(0, equals);
    const char* old = std::getenv(name.c_str());
    // Copied before the change, because setenv and unsetenv may invalidate the pointer from
    // getenv.
    old_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (equals == std::string::npos)
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), setting.c_str() + equals + 1, 1);
  }
}

ScopedSession::~ScopedSession() {
  // Undone backwards, so a name given twice ends at its first value: for A=1 then A=2 with A unset
  // before, old_ holds absent and 1, and this sets 1, then unsets A.
  for (auto it = old_.rbegin(); it != old_.rend(); ++it) {
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
}

}  // namespace zrkeel::testing

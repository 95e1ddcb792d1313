#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A headless Wayland compositor of the test's own (sway, KWin or weston) on a private
// XDG_RUNTIME_DIR and socket, ready once it answers a client and shows its outputs,
// stopped by its process id
// with everything it left behind (XWayland, clipboard owners) when the object goes.
namespace zrkeel::testing {

enum class CompositorKind { sway, kwin, weston };

struct CompositorOptions {
  CompositorKind kind = CompositorKind::sway;
  // An X server for X clients (sway: on the first X connection; root is let in).
  bool xwayland = false;
  // KWin and weston only: the outputs' logical size, scale, and KWin's output count.
  // sway starts with one 1280x720 output; tests add more with swaymsg.
  int width = 1280, height = 720;
  double scale = 1.0;
  int outputs = 1;
  // KWin only: programs (absolute paths) let bind its restricted interfaces (plasma
  // window management), granted as a desktop session grants them, by their desktop
  // entries. KWin reads each granted client's whole executable on every connection, so
  // these are small programs; other clients (the test itself) see only the open
  // interfaces and cost nothing extra.
  std::vector<std::string> grantedPrograms = {};
};

class Compositor {
 public:
  explicit Compositor(CompositorOptions options);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  bool running() const { return pid_ > 0 && error_.empty(); }
  // Why it did not start.
  const std::string& error() const { return error_; }
  const char* name() const;
  pid_t pid() const { return pid_; }

  const std::string& runtimeDir() const { return runtimeDir_; }
  const std::string& socketName() const { return socketName_; }
  std::string socketPath() const { return runtimeDir_ + "/" + socketName_; }
  const std::string& swaySocket() const { return swaySocket_; }
  // XWayland's ":N", or empty.
  const std::string& xDisplay() const { return xDisplay_; }

  // NAME=VALUE settings that put a program in this compositor's session: its runtime
  // folder and socket, SWAYSOCK under sway, DISPLAY when XWayland runs (else unset),
  // no WAYLAND_SOCKET and no forced backend.
  std::vector<std::string> environment() const;

  // Starts a client in the session (its output discarded); stopped with the compositor.
  pid_t startClient(const std::vector<std::string>& argv, const std::vector<std::string>& moreEnvironment = {});
  // Stops one client now.
  void stopClient(pid_t pid);

  // swaymsg with the arguments (sway only), bounded; its standard output, or absent when
  // it failed.
  std::optional<std::string> swaymsg(const std::vector<std::string>& arguments) const;

  // Kills the compositor at once (SIGKILL), as a crash would; the object only cleans up
  // afterwards.
  void kill();

 private:
  bool start(const CompositorOptions& options);
  bool grantRestrictedInterfaces(const std::vector<std::string>& programs, const std::vector<std::string>& environment);
  bool startXWayland();

  std::string error_;
  std::string runtimeDir_;
  std::string socketName_;
  std::string swaySocket_;
  std::string xDisplay_;
  CompositorKind kind_;
  pid_t pid_ = -1;
  std::vector<pid_t> clients_;
};

// Puts this process in the compositor's session for the lifetime of the object (the
// variables of Compositor::environment()), and restores the old values afterwards.
class ScopedSession {
 public:
  explicit ScopedSession(const std::vector<std::string>& settings);
  ~ScopedSession();
  ScopedSession(const ScopedSession&) = delete;
  ScopedSession& operator=(const ScopedSession&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> old_;
};

}  // namespace zrkeel::testing

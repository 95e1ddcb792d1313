#pragma once

#include <atomic>
#include <string>
#include <thread>

// A display that misbehaves, on a free display number of its own (an abstract local
// socket, so nothing is left in /tmp): it accepts connections and then never answers,
// or answers the connection setup as a one-screen X server would and then never
// answers again, or closes the connection right after the setup.
namespace zrkeel::testing {

enum class HostileBehaviour {
  silent,            // connections wait in the queue; not one byte is read or written
  setupThenSilent,   // the setup is answered, then nothing
  setupThenHangUp,   // the setup is answered, then the connection is closed
};

class HostileDisplay {
 public:
  explicit HostileDisplay(HostileBehaviour behaviour);
  ~HostileDisplay();
  HostileDisplay(const HostileDisplay&) = delete;
  HostileDisplay& operator=(const HostileDisplay&) = delete;

  bool listening() const { return listener_ >= 0; }
  // ":N", for $DISPLAY.
  const std::string& display() const { return display_; }

 private:
  void serve();

  HostileBehaviour behaviour_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::string display_;
  std::thread server_;
};

}  // namespace zrkeel::testing

#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// xclip as the peer of clipboard tests, always bounded in time and stopped by its pid.
namespace zrkeel::testing {

// What `xclip -o -selection clipboard [-t TARGET]` prints on the current $DISPLAY, or
// absent when it fails or takes more than ten seconds.
std::optional<std::string> xclipOutput(const std::string& target = {});

// `xclip -i -quiet -selection clipboard [-t TARGET]` serving a text (bytes as they
// are) in the foreground until the object goes (or another client takes the selection).
class XclipOwner {
 public:
  explicit XclipOwner(const std::string& text, const std::string& target = {});
  ~XclipOwner();
  XclipOwner(const XclipOwner&) = delete;
  XclipOwner& operator=(const XclipOwner&) = delete;

  // Whether xclip started and owns the selection (xclip -o reads the text back).
  bool serving() const { return serving_; }
  // Stops or continues the owner (SIGSTOP, SIGCONT): a stopped owner answers nothing.
  void pause();
  void resume();
  // Ends the owner; the selection then has no owner.
  void stop();

 private:
  pid_t pid_ = -1;
  bool serving_ = false;
};

}  // namespace zrkeel::testing

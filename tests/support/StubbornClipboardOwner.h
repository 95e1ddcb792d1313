#pragma once

#include <sys/types.h>

// A clipboard owner that misbehaves, to test the reader's bounds: it takes the Wayland
// selection through data control (offering text/plain;charset=utf-8) and then either
// never writes nor closes what a reader asks for, or writes to it without end.
namespace zrkeel::testing {

enum class OwnerFault { neverFinishes, sendsForever };

class StubbornClipboardOwner {
 public:
  // Takes the selection of the compositor of the current WAYLAND_DISPLAY.
  explicit StubbornClipboardOwner(OwnerFault fault);
  ~StubbornClipboardOwner();
  StubbornClipboardOwner(const StubbornClipboardOwner&) = delete;
  StubbornClipboardOwner& operator=(const StubbornClipboardOwner&) = delete;

  // Whether it owns the selection.
  bool serving() const { return serving_; }

 private:
  pid_t pid_ = -1;
  bool serving_ = false;
};

}  // namespace zrkeel::testing

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// A CLIPBOARD owner that misbehaves in the INCR protocol, in a process of its own (a
// child of the test's, stopped by its pid when the object goes): it offers
// UTF8_STRING, announces an INCR transfer and then never ends it.
namespace zrkeel::testing {

enum class IncrBehaviour {
  trickle,  // one byte every 1.5 s, never the closing empty chunk
  flood,    // chunks of 256 KiB as fast as the reader takes them, without end
};

class HostileClipboardOwner {
 public:
  // announcedSize is the lower bound of the size that the INCR property names.
  HostileClipboardOwner(const std::string& display, IncrBehaviour behaviour, std::uint32_t announcedSize = 1024);
  ~HostileClipboardOwner();
  HostileClipboardOwner(const HostileClipboardOwner&) = delete;
  HostileClipboardOwner& operator=(const HostileClipboardOwner&) = delete;

  // Whether it started and owns the selection.
  bool owning() const { return owning_; }

 private:
  pid_t pid_ = -1;
  bool owning_ = false;
};

}  // namespace zrkeel::testing

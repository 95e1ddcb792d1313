#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/DisplayServiceStatus.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

// A pasteboard data type, named by its text.
using NSPasteboardType = std::string;
// Plain text (constant-initialised, so usable before main).
inline constexpr char NSStringPboardType[] = "NSStringPboardType";

// Where a pasteboard keeps its text: the display's CLIPBOARD or the process's own
// store by default (see NSPasteboard); tests and other display systems install
// another. Called with the pasteboard's lock held, so one call at a time.
class ZR_EXPORT NSPasteboardStore {
 public:
  virtual ~NSPasteboardStore();
  // Drops the text, as a new declaration of types does.
  virtual void clear() = 0;
  // Keeps the well-formed UTF-8 text; false when it could not.
  virtual bool setText(const std::string& utf8) = 0;
  // Whether there is text to read (false also when the store does not answer).
  virtual bool holdsText() = 0;
  // The text, or absent.
  virtual std::optional<std::string> text() = 0;
};

// The system's pasteboard for plain text.
//
// Each operation uses the clipboard of the session's display system, chosen when it
// runs (WAYLAND_DISPLAY or WAYLAND_SOCKET, then DISPLAY; ZRKEEL_DESKTOP_BACKEND=wayland
// or x11 forces one). In a Wayland session whose compositor offers a data-control
// protocol (sway, KWin) the general pasteboard is the compositor's selection, shared
// with wl-copy and wl-paste and read without a window or focus; a read has one
// deadline of three seconds in all and reads a text above 256 MiB as absent. Else, with
// an X11 display ($DISPLAY reachable; under Wayland the compositor's XWayland, whose
// CLIPBOARD crosses to Wayland clients only while an X window has keyboard focus) it
// is the display's CLIPBOARD selection, which other applications and xclip share. On
// both, a text that is set stays there after this process has exited, until another
// client takes the selection (a small owner process serves it), and a dead or stuck
// owner makes the pasteboard read as holding no text after a bounded wait (on X11 two
// seconds for each answer and four in all, and a text above 256 MiB reads as absent
// too). Without either the pasteboard lives in this process. How the last exchange
// ended, and why it failed, is lastDisplayServiceStatus(DisplayService::pasteboard)
// (<zrkeel/platform/DisplayServiceStatus.h>).
//
// The operations are safe on any thread. Code that makes several calls as one step
// holds synchronizationLock() for them, as every user of the pasteboard in the process
// does.
class ZR_EXPORT NSPasteboard : public NSObject {
 public:
  // The general pasteboard: the same object for the life of the process.
  static std::shared_ptr<NSPasteboard> generalPasteboard();

  // The recursive lock of this pasteboard object's exclusion region.
  std::recursive_mutex& synchronizationLock() noexcept { return lock_; }

  // Clears the pasteboard and announces the types whose data follows; the owner is
  // not called back and may be null. Gives the new change count. On a display the
  // selection changes when the data is set.
  NSInteger declareTypes(const std::vector<NSPasteboardType>& newTypes, const std::shared_ptr<NSObject>& newOwner);

  // Sets the UTF-8 text as the data of a declared type (only NSStringPboardType is
  // kept); ill-formed sequences become U+FFFD. False when the type was not declared,
  // or the display's selection could not be taken.
  bool setString(const std::string& string, const NSPasteboardType& dataType);

  // The first of the types that the pasteboard holds data for, or absent.
  std::optional<NSPasteboardType> availableTypeFromArray(const std::vector<NSPasteboardType>& types);

  // The text held for the type as well-formed UTF-8 (what another client sent
  // ill-formed has U+FFFD in place of each bad sequence), or absent when it holds none
  // (or the owner of the display's selection does not answer in time).
  std::optional<std::string> stringForType(const NSPasteboardType& dataType);

  // Replaces where this pasteboard keeps its text; null restores the default.
  void setStore(std::shared_ptr<NSPasteboardStore> store);

  NSPasteboard();

 private:
  std::recursive_mutex lock_;
  NSInteger changeCount_ = 0;
  std::vector<NSPasteboardType> declaredTypes_;
  std::shared_ptr<NSPasteboardStore> store_;
};

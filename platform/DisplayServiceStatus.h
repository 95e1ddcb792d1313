#pragma once

#include <string>

#include "zrkeel/platform/Export.h"

// How the most recent exchange of a desktop service with the session's display system
// ended. The services themselves answer only their defaults (a copy reports nothing, a
// read gives no text, a window list is empty); a program that tells its user why reads
// the status afterwards, as the zrkeel tool does.

// The services that keep a status.
enum class DisplayService {
  pasteboard,  // the general pasteboard: the last copy (publish) or read
  windowList,  // the last window listing
};

enum class DisplayServiceOutcome {
  succeeded,       // the display system answered (an empty clipboard or list included)
  noDisplay,       // the environment names no display: the service works inside the process
  unreachable,     // the display named cannot be connected to, or did not answer in time
  connectionLost,  // the connection broke, or the display stopped answering, during the exchange
  notTaken,        // a copy: no owner took the selection
  ownerSilent,     // a read: the selection's owner did not deliver the text in time
  tooLarge,        // a read: the text is larger than the pasteboard takes
};

struct DisplayServiceStatus {
  DisplayServiceOutcome outcome = DisplayServiceOutcome::succeeded;
  // One line, no line break, saying what happened in plain words; empty on success.
  std::string message;

  bool failed() const noexcept { return outcome != DisplayServiceOutcome::succeeded; }
};

// The status of the service's most recent exchange, made on any thread (succeeded
// before the first).
ZR_EXPORT DisplayServiceStatus lastDisplayServiceStatus(DisplayService service) noexcept;

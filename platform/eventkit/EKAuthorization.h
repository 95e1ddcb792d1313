#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/eventkit/EKTypes.h"
#include "zrkeel/platform/foundation/NSError.h"
#include "zrkeel/platform/Export.h"

// Who may use the calendars, behind a small backend interface. The default policy keeps
// its records in files:
//
// - restricted when a system-wide policy forbids calendar access: a key file
//   zrkeel/calendar-access.conf in one of $XDG_CONFIG_DIRS (/etc/xdg when unset) with
//   [Policy] Allowed=false;
// - otherwise the answer recorded for this user and this application in
//   $XDG_CONFIG_HOME/zrkeel/calendar-access.conf (~/.config when unset): a group
//   [Application <identifier>] with Events=authorized or Events=denied;
// - not determined when nothing is recorded.
//
// The application's identifier is the name the application set with
// setApplicationIdentifier, else the program name set with g_set_prgname (GTK and
// GApplication set it), else the path of its executable.
// The files are read at every question, so changes made by other programs count at once.
class ZR_EXPORT EKAuthorizationPolicy {
 public:
  virtual ~EKAuthorizationPolicy();

  virtual EKAuthorizationStatus statusForEntityType(EKEntityType type) = 0;
  // Records the user's answer (authorized or denied); false with *error when it cannot.
  virtual bool recordStatus(EKEntityType type, EKAuthorizationStatus status,
                            std::shared_ptr<NSError>* error) = 0;

  // The policy in use: an installed one, else the default. Thread-safe.
  static std::shared_ptr<EKAuthorizationPolicy> currentPolicy();
  // Installs a policy; nullptr goes back to the default.
  static void setCurrentPolicy(std::shared_ptr<EKAuthorizationPolicy> policy);
  static std::shared_ptr<EKAuthorizationPolicy> filePolicy();

  static std::string applicationIdentifier();
  static void setApplicationIdentifier(std::string identifier);
  // Where the default policy records this user's answers, and the group and key under
  // which this application's answer for the entity type is kept there.
  static std::string recordedAnswersPath();
  static std::string recordedAnswerGroup();
  static std::string recordedAnswerKey(EKEntityType type);
};

// Asks the user whether this application may use the calendars, when the policy has no
// answer yet. Runs on a thread of the platform's, never on the thread that asked for
// access; it may take as long as the user does.
class ZR_EXPORT EKAccessPrompt {
 public:
  struct Answer {
    bool granted = false;
    std::shared_ptr<NSError> error;  // absent unless something went wrong (a refusal with an
                                     // error is no answer and is not recorded)
  };
  virtual ~EKAccessPrompt();
  virtual Answer askForAccessToEntityType(EKEntityType type) = 0;

  // The installed prompt, or nullptr: without a prompt a request is granted, since the
  // calendar files are the user's own. Thread-safe.
  static std::shared_ptr<EKAccessPrompt> currentPrompt();
  static void setCurrentPrompt(std::shared_ptr<EKAccessPrompt> prompt);
};

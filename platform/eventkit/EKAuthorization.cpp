/*
 * Answers whether this application may use the calendars and records the user's answer, both in
 * key files, and keeps the process-wide choice of policy, prompt and application identifier. A
 * status question goes first through the system folders, where one refusal settles it, and then to
 * the user's file, under a group made from the identifier. Recording merges one key into that same
 * file under a folder lock. The installed objects sit behind one mutex, separate from the file
 * policy's own; where both are held, the policy's is taken first.
 */
#include "zrkeel/platform/eventkit/EKAuthorization.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/detail/Boundary.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/detail/ThreadSafety.h"
#include "platform/eventkit/detail/Environment.h"
#include "platform/eventkit/detail/FolderLock.h"

namespace {

using zrkeel::platform::GCharPtr;
using zrkeel::platform::GErrorPtr;
using zrkeel::platform::GKeyFilePtr;
using zrkeel::platform::Mutex;
using zrkeel::platform::MutexLock;
using zrkeel::platform::outParam;

constexpr const char* kFileName = "calendar-access.conf";

const char* entityKey(EKEntityType type) { return type == EKEntityTypeReminder ? "Reminders" : "Events"; }

// The identifier app[1] gives the group "Application app%5B1%5D"; slashes and spaces stay as they
// are, so an executable's path remains readable.
std::string groupFor(const std::string& identifier) {
  // Group names may not hold [ ] or control characters: escape them as in URIs.
  GCharPtr escaped(g_uri_escape_string(identifier.c_str(), "/:.-_~ ", TRUE));
  return std::string("Application ") + escaped.get();
}

// Empty entries are dropped: "/a::/b" gives /a and /b, in that order, and a trailing colon adds
// nothing.
std::vector<std::string> systemConfigDirs() {
  const char* env = std::getenv("XDG_CONFIG_DIRS");
  std::string dirs = env && *env ? env : "/etc/xdg";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    auto colon = dirs.find(':', start);
    std::string d = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!d.empty()) out.push_back(d);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return out;
}

class FilePolicy final : public EKAuthorizationPolicy {
 public:
  // Without memory to read the answers there is no access.
  EKAuthorizationStatus statusForEntityType(EKEntityType type) noexcept override {
    return zrkeel::platform::guarded([&] { return readStatus(type); }, [] { return EKAuthorizationStatusRestricted; });
  }

  bool recordStatus(EKEntityType type, EKAuthorizationStatus status, std::shared_ptr<NSError>* error) noexcept override {
    return zrkeel::platform::guarded([&] { return writeStatus(type, status, error); });
  }

 private:
  // A folder whose file cannot be loaded, or holds no valid Allowed value, is passed over.
  // Allowed=true does not end the search either, so a later folder can still restrict.
  EKAuthorizationStatus readStatus(EKEntityType type) {
    for (const auto& dir : systemConfigDirs()) {
      GKeyFilePtr system(g_key_file_new());
      std::string path = dir + "/zrkeel/" + kFileName;
      if (!g_key_file_load_from_file(system.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) continue;
      GErrorPtr error;
      gboolean allowed = g_key_file_get_boolean(system.get(), "Policy", "Allowed", outParam(error));
      if (error) continue;
      if (!allowed) return EKAuthorizationStatusRestricted;
    }
    // Held until return, so that a write through this object cannot run in between.
    // applicationIdentifier takes the installed state's mutex meanwhile, so code holding that one
    // must not call in here.
    MutexLock lock(mutex_);
    GKeyFilePtr user(g_key_file_new());
    std::string path = zrkeel::platform::eventkit::userConfigDirectory() + "/zrkeel/" + kFileName;
    if (!g_key_file_load_from_file(user.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) {
      return EKAuthorizationStatusNotDetermined;
    }
    GCharPtr value(
        g_key_file_get_string(user.get(), groupFor(applicationIdentifier()).c_str(), entityKey(type), nullptr));
    // Views memory that value owns, so value must outlive it. Words other than the two below count
    // as not determined.
    const std::string_view answer = value ? value.get() : "";
    if (answer == "authorized") return EKAuthorizationStatusAuthorized;
    if (answer == "denied") return EKAuthorizationStatusDenied;
    return EKAuthorizationStatusNotDetermined;
  }

  bool writeStatus(EKEntityType type, EKAuthorizationStatus status, std::shared_ptr<NSError>* error) {
    MutexLock lock(mutex_);
    std::string dir = zrkeel::platform::eventkit::userConfigDirectory() + "/zrkeel";
    std::string path = dir + "/" + kFileName;
    auto fail = [&](const std::string& why) {
      if (error) {
        *error = NSError::errorWithDomain(EKErrorDomain, EKErrorAccessNotRecorded,
                                          "The calendar access answer could not be recorded in " + path + ": " + why);
      }
      return false;
    };
    // Made before the lock, which is taken on this folder; folders created here are open to their
    // owner alone.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return fail(g_strerror(errno));
    // Answers recorded by other programs at the same time are kept.
    zrkeel::platform::eventkit::FolderLock folder(dir);
    if (!folder.locked()) return fail(folder.error());
    GKeyFilePtr user(g_key_file_new());
    GErrorPtr loadError;
    g_key_file_load_from_file(user.get(), path.c_str(), G_KEY_FILE_KEEP_COMMENTS, outParam(loadError));
    // A missing file only means that nothing was recorded yet, and the empty key file is filled
    // and saved. Other load errors stop here, since saving would replace answers that could not be
    // read.
    if (loadError && !g_error_matches(loadError.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
      return fail(loadError->message);
    }
    // Every status but authorized is stored as denied, so passing not determined would record a
    // refusal.
    g_key_file_set_string(user.get(), groupFor(applicationIdentifier()).c_str(), entityKey(type),
                          status == EKAuthorizationStatusAuthorized ? "authorized" : "denied");
    GErrorPtr saveError;
    if (!g_key_file_save_to_file(user.get(), path.c_str(), outParam(saveError))) return fail(saveError->message);
    return true;
  }

  Mutex mutex_;  // one read-modify-write of the user's file at a time
};

// Unset members have a meaning: a null policy selects the file policy, a null prompt means there
// is none, and an empty identifier falls back to the program's name or path.
struct Installed {
  Mutex mutex;
  std::string identifier ZR_GUARDED_BY(mutex);
  std::shared_ptr<EKAuthorizationPolicy> policy ZR_GUARDED_BY(mutex);
  std::shared_ptr<EKAccessPrompt> prompt ZR_GUARDED_BY(mutex);
};

Installed& installed() {
  // Never freed, so threads still running while the process exits can go on using it.
  static auto* state = new Installed();
  return *state;
}

}  // namespace

EKAuthorizationPolicy::~EKAuthorizationPolicy() = default;
EKAccessPrompt::~EKAccessPrompt() = default;

std::shared_ptr<EKAuthorizationPolicy> EKAuthorizationPolicy::filePolicy() {
  // One instance for the whole process: its mutex orders reads and writes only because callers
  // share the same object.
  static auto* policy = new std::shared_ptr<EKAuthorizationPolicy>(std::make_shared<FilePolicy>());
  return *policy;
}

std::shared_ptr<EKAuthorizationPolicy> EKAuthorizationPolicy::currentPolicy() {
  auto& s = installed();
  MutexLock lock(s.mutex);
  // The caller gets its own reference, so a policy replaced meanwhile lives until that caller is
  // done with it.
  return s.policy ? s.policy : filePolicy();
}

void EKAuthorizationPolicy::setCurrentPolicy(std::shared_ptr<EKAuthorizationPolicy> policy) {
  auto& s = installed();
  MutexLock lock(s.mutex);
  s.policy = std::move(policy);
}

void EKAuthorizationPolicy::setApplicationIdentifier(std::string identifier) {
  auto& s = installed();
  MutexLock lock(s.mutex);
  s.identifier = std::move(identifier);
}

std::string EKAuthorizationPolicy::applicationIdentifier() {
  {
    auto& s = installed();
    MutexLock lock(s.mutex);
    if (!s.identifier.empty()) return s.identifier;
  }
  if (const char* name = g_get_prgname(); name && *name) return name;
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  // readlink writes no terminating zero, so the length comes from its result.
  if (n > 0) return std::string(buffer.data(), static_cast<std::size_t>(n));
  return "unknown";
}

std::string EKAuthorizationPolicy::recordedAnswersPath() {
  // Must stay the path that readStatus and writeStatus build.
  return zrkeel::platform::eventkit::userConfigDirectory() + "/zrkeel/" + kFileName;
}

std::string EKAuthorizationPolicy::recordedAnswerGroup() { return groupFor(applicationIdentifier()); }

std::string EKAuthorizationPolicy::recordedAnswerKey(EKEntityType type) { return entityKey(type); }

std::shared_ptr<EKAccessPrompt> EKAccessPrompt::currentPrompt() {
  auto& s = installed();
  MutexLock lock(s.mutex);
  return s.prompt;
}

void EKAccessPrompt::setCurrentPrompt(std::shared_ptr<EKAccessPrompt> prompt) {
  auto& s = installed();
  MutexLock lock(s.mutex);
  s.prompt = std::move(prompt);
}

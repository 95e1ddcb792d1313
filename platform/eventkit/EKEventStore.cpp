#include "zrkeel/platform/eventkit/EKEventStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "zrkeel/platform/eventkit/EKAuthorization.h"
#include "platform/detail/Boundary.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/eventkit/detail/AccessQueue.h"
#include "platform/eventkit/detail/CalendarSave.h"
#include "platform/eventkit/detail/CalendarTime.h"
#include "platform/eventkit/detail/Environment.h"
#include "platform/eventkit/detail/EventStoreImpl.h"
#include "platform/eventkit/detail/FolderLock.h"
#include "platform/eventkit/detail/VdirCalendar.h"
#include "platform/eventkit/detail/VdirsyncerPairs.h"
#include "zrkeel/platform/foundation/NSNotificationCenter.h"

using namespace zrkeel::platform::eventkit;

namespace {

constexpr const char* kDefaultCalendarFile = "Calendar.ics";
constexpr const char* kDefaultCalendarTitle = "Calendar";

std::int64_t toUnix(NSDate date) {
  return std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
}

NSDate fromUnix(std::int64_t seconds) { return NSDate{std::chrono::seconds(seconds)}; }

std::shared_ptr<NSError> makeError(EKErrorCode code, std::string text) {
  return NSError::errorWithDomain(EKErrorDomain, code, std::move(text));
}

// The title the user's setting names as the default calendar, if any.
std::optional<std::string> defaultCalendarSetting() {
  std::string path = userConfigDirectory() + "/zrkeel/calendar.conf";
  zrkeel::platform::GKeyFilePtr file(g_key_file_new());
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  zrkeel::platform::GCharPtr value(g_key_file_get_string(file.get(), "Calendars", "DefaultCalendar", nullptr));
  if (!value || !*value) return std::nullopt;
  return std::string(value.get());
}


}  // namespace

// ---------------------------------------------------------------------------------------

EKEventStore::Impl::Sources EKEventStore::Impl::readSources() {
  Sources sources;
  if (readsFolder) sources.all = refresh();
  if (eds) {
    EdsStore::Snapshot desktop = eds->snapshot();
    for (const EdsStore::Calendar& c : desktop.calendars) {
      sources.all.calendars.push_back(c.calendar);
      sources.all.files.insert(sources.all.files.end(), c.events->begin(), c.events->end());
    }
    sources.edsDefault = desktop.defaultCalendar;
  }
  return sources;
}

void EKEventStore::Impl::postChanged() noexcept {
  // Without memory for the notification, none is posted.
  zrkeel::platform::bestEffort([&] {
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    std::shared_ptr<NSObject> store;
    {
      zrkeel::platform::MutexLock lock(ownerMutex);
      // Nobody listens: nothing to post. Asking the center also orders this thread after
      // the observers' registrations, which came after make_shared gave the store its
      // self-reference: only then is that reference read, here on the watch thread.
      if (!owner || !center.hasObserversForName(EKEventStoreChangedNotification, owner)) return;
      store = owner->weak_from_this().lock();
    }
    if (store) center.postNotificationName(EKEventStoreChangedNotification, store);
  });
}

// ---------------------------------------------------------------------------------------

std::string EKEventStore::defaultStoreDirectory() noexcept {
  return zrkeel::platform::guarded([&]() -> std::string {
    if (const char* dir = std::getenv("ZRKEEL_CALENDAR_DIR"); dir && *dir) return dir;
    return userDataDirectory() + "/zrkeel/calendars";
  });
}

EKEventStore::EKEventStore() : impl_(std::make_shared<Impl>()) {
  icalerror_set_errors_are_fatal(0);
  impl_->directory = defaultStoreDirectory();
  while (impl_->directory.size() > 1 && impl_->directory.back() == '/') impl_->directory.pop_back();
  impl_->owner = this;
  impl_->self = impl_;
  CalendarSources sources = calendarSourcesSetting();
  impl_->readsFolder = sources.folder;
  std::weak_ptr<Impl> weak = impl_;
  if (sources.eds) {
    // Reads on the watching thread; this returns at once. Without a thread to read on,
    // the desktop's calendars are left out.
    try {
      impl_->eds = EdsStore::open([weak] {
        if (auto impl = weak.lock()) impl->postChanged();
      });
    } catch (const std::system_error&) {
    }
  }
  if (!impl_->readsFolder) return;
  auto onChange = [weak] {
    if (auto impl = weak.lock()) impl->folderMayHaveChanged();
  };
  // Asked under the store's lock, by the store's own item folders: the store is there.
  impl_->itemFolders.follow(
      onChange, [impl = impl_.get()](const std::string& folder, const std::string& name) ZR_NO_THREAD_SAFETY_ANALYSIS {
        return impl->heldItemDigest(folder, name);
      });
  g_mkdir_with_parents(impl_->directory.c_str(), 0700);
  // Watched before it is first scanned, so that nothing in between goes unseen. Without
  // a thread to watch on, the store works all the same and reports only its own saves.
  try {
    impl_->watch = watchFolder(impl_->directory, onChange, FolderWatchKind::storeFolder);
  } catch (const std::system_error&) {
  }
  zrkeel::platform::MutexLock lock(impl_->mutex);
  impl_->known = impl_->scanFolder();
}

EKEventStore::~EKEventStore() {
  {
    zrkeel::platform::MutexLock lock(impl_->ownerMutex);
    impl_->owner = nullptr;
  }
  impl_->eds.reset();
  if (!impl_->readsFolder) return;
  cancelWatch(impl_->watch);
  zrkeel::platform::MutexLock lock(impl_->mutex);
  impl_->itemFolders.keepOnly({});
}

bool EKEventStore::readsStoreDirectory() const noexcept { return impl_->readsFolder; }

bool EKEventStore::readsEvolutionDataServer() const { return impl_->eds && impl_->eds->snapshot().present; }

std::optional<std::string> EKEventStore::evolutionDataServerLoadFailure() const {
  return impl_->eds ? impl_->eds->snapshot().loadFailure : std::nullopt;
}

const std::string& EKEventStore::storeDirectory() const noexcept { return impl_->directory; }

EKAuthorizationStatus EKEventStore::authorizationStatusForEntityType(EKEntityType type) noexcept {
  auto policy = zrkeel::platform::guarded([] { return EKAuthorizationPolicy::currentPolicy(); });
  if (!policy) return EKAuthorizationStatusRestricted;
  return zrkeel::platform::runCallerCode([&] { return policy->statusForEntityType(type); });
}

namespace {

// The answer to an access request, on the access thread. The policy, the prompt and the
// completion may be the caller's code; the rest is the platform's, which answers "not
// granted" with an error when it runs out of memory.
void answerAccessRequest(EKEntityType type, const EKEventStore::AccessCompletion& completion) noexcept {
  using zrkeel::platform::runCallerCode;
  bool granted = false;
  std::shared_ptr<NSError> error;
  bool answered = zrkeel::platform::guarded([&] {
    auto policy = EKAuthorizationPolicy::currentPolicy();
    EKAuthorizationStatus status = runCallerCode([&] { return policy->statusForEntityType(type); });
    if (status == EKAuthorizationStatusAuthorized) {
      granted = true;
    } else if (status == EKAuthorizationStatusNotDetermined) {
      EKAccessPrompt::Answer answer;
      if (auto prompt = EKAccessPrompt::currentPrompt()) {
        answer = runCallerCode([&] { return prompt->askForAccessToEntityType(type); });
      } else {
        answer.granted = true;
      }
      granted = answer.granted;
      error = answer.error;
      // A prompt that failed without a grant gave no answer: nothing is recorded, so the
      // next request asks again rather than refusing for good.
      std::shared_ptr<NSError> recordError;
      const EKAuthorizationStatus recorded = granted ? EKAuthorizationStatusAuthorized : EKAuthorizationStatusDenied;
      if ((granted || !error) && !runCallerCode([&] { return policy->recordStatus(type, recorded, &recordError); }) &&
          !error) {
        error = recordError ? recordError : makeError(EKErrorAccessNotRecorded, "The answer could not be recorded");
      }
    }
    return true;
  });
  if (!answered) {
    granted = false;
    error = zrkeel::platform::guarded(
        [] { return makeError(EKErrorOutOfResources, "There was no memory to answer the access request."); });
  }
  if (completion) runCallerCode(completion, granted, error);
}

}  // namespace

void EKEventStore::requestAccessToEntityType(EKEntityType type, AccessCompletion completion) noexcept {
  std::string failure;
  bool queued = zrkeel::platform::guarded([&] {
    std::shared_ptr<AccessQueue> queue;
    {
      zrkeel::platform::MutexLock lock(impl_->accessMutex);
      if (!impl_->accessQueue) {
        try {
          impl_->accessQueue = AccessQueue::hold();
        } catch (const std::system_error& e) {
          failure = std::string("No thread could be started to ask for access: ") + e.what() + ".";
          throw;
        }
      }
      queue = impl_->accessQueue;
    }
    queue->post([type, completion] { answerAccessRequest(type, completion); });
    return true;
  });
  if (queued || !completion) return;
  // Nowhere to ask: the answer comes at once, not granted, with what went wrong.
  auto error = zrkeel::platform::guarded([&] {
    return makeError(EKErrorOutOfResources, failure.empty() ? "There was no memory to ask for access." : failure);
  });
  zrkeel::platform::runCallerCode(completion, false, error);
}

std::vector<std::shared_ptr<EKCalendar>> EKEventStore::calendarsForEntityType(EKEntityType type) const noexcept {
  return zrkeel::platform::guarded([&]() -> std::vector<std::shared_ptr<EKCalendar>> {
    std::vector<std::shared_ptr<EKCalendar>> out;
    if (type != EKEntityTypeEvent) return out;
    return impl_->readSources().all.calendars;
  });
}

std::vector<EKSkippedCalendarFile> EKEventStore::skippedCalendarFiles() const noexcept {
  return zrkeel::platform::guarded([&]() -> std::vector<EKSkippedCalendarFile> {
    if (!impl_->readsFolder) return {};
    return impl_->refresh().skipped;
  });
}

std::vector<EKSkippedCalendarFile> EKEventStore::skippedCalendarFilesInDirectory(const std::string& directory) noexcept {
  return zrkeel::platform::guarded([&] { return Impl::skippedFilesInDirectory(directory); });
}

std::shared_ptr<EKCalendar> EKEventStore::defaultCalendarForNewEvents() const noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<EKCalendar> {
    std::optional<std::string> wanted = defaultCalendarSetting();
    Impl::Sources sources = impl_->readSources();
    const auto& calendars = sources.all.calendars;
    for (const auto& calendar : calendars) {
      if (calendar->allowsContentModifications() && wanted && calendar->title() == *wanted) return calendar;
    }
    // The desktop's own choice, when it has one.
    if (sources.edsDefault) return sources.edsDefault;
    // Of the folder's, a calendar that vdirsyncer carries to the user's server comes
    // before those kept here alone, so that new events reach the account: the first
    // such by name.
    if (std::vector<SyncedFolder> kept = foldersVdirsyncerKeeps(); !kept.empty()) {
      for (const auto& calendar : calendars) {
        if (calendar->allowsContentModifications() && calendar->layout() == EKCalendarLayoutVdir) {
          auto pair = vdirsyncerPairOf(calendar->calendarIdentifier(), kept);
          if (pair && pair->withServer) return calendar;
        }
      }
    }
    auto takesEvents = [&](bool inFolder) -> std::shared_ptr<EKCalendar> {
      for (const auto& calendar : calendars) {
        if (calendar->allowsContentModifications() && (calendar->layout() != EKCalendarLayoutEds) == inFolder) {
          return calendar;
        }
      }
      return nullptr;
    };
    if (auto calendar = takesEvents(true)) return calendar;
    if (!impl_->readsFolder) return takesEvents(false);
    // Nothing to write to: the file the first save makes, where one can be made.
    std::string path = impl_->directory + "/" + kDefaultCalendarFile;
    {
      zrkeel::platform::MutexLock lock(impl_->mutex);
      if (impl_->files.count(kDefaultCalendarFile)) return nullptr;  // there, but unreadable
    }
    if (!folderCouldTakeNewCalendar(impl_->directory)) return takesEvents(false);
    return std::make_shared<EKCalendar>(wanted.value_or(kDefaultCalendarTitle), path);
  });
}

std::shared_ptr<EKEventPredicate> EKEventStore::predicateForEventsWithStartDate(
    NSDate startDate, NSDate endDate, const std::optional<std::vector<std::shared_ptr<EKCalendar>>>& calendars) const noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<EKEventPredicate> {
    return std::make_shared<EKEventPredicate>(startDate, endDate, calendars);
  });
}

namespace {

// What a search found: the calendars it read and their memos, which own every
// occurrence's details, and the occurrences in the store's order.
struct Found {
  std::vector<std::shared_ptr<const CalendarFile>> calendars;
  std::vector<std::shared_ptr<const CalendarFile::PeriodMemo>> memos;
  std::vector<FileOccurrence> occurrences;
};

Found occurrencesMatching(EKEventStore::Impl& impl, const EKEventPredicate& predicate) {
  Found found;
  found.calendars = impl.readSources().all.files;
  auto& calendars = found.calendars;
  if (const auto& wanted = predicate.calendars()) {
    std::erase_if(calendars, [&](const std::shared_ptr<const CalendarFile>& file) {
      return std::none_of(wanted->begin(), wanted->end(), [&](const std::shared_ptr<EKCalendar>& c) {
        return c && c->calendarIdentifier() == file->calendar->calendarIdentifier();
      });
    });
  }
  const std::int64_t from = toUnix(predicate.startDate());
  const std::int64_t to = toUnix(predicate.endDate());
  if (to < from) return found;
  FoundOccurrences pieces;
  for (std::size_t c = 0; c < calendars.size(); ++c) {
    appendOccurrences(*calendars[c], static_cast<std::uint32_t>(c), from, to, pieces);
  }
  found.occurrences = inSearchOrder(pieces);
  found.memos = std::move(pieces.memos);
  return found;
}

std::shared_ptr<EKEvent> eventOf(const FileOccurrence& o) {
  return std::make_shared<EKEvent>(*o.details, fromUnix(o.start), fromUnix(o.end), o.allDay);
}

}  // namespace

std::vector<std::shared_ptr<EKEvent>> EKEventStore::eventsMatchingPredicate(
    const std::shared_ptr<EKEventPredicate>& predicate) const noexcept {
  return zrkeel::platform::guarded([&]() -> std::vector<std::shared_ptr<EKEvent>> {
    std::vector<std::shared_ptr<EKEvent>> events;
    if (!predicate) return events;
    Found found = occurrencesMatching(*impl_, *predicate);
    events.reserve(found.occurrences.size());
    for (const FileOccurrence& o : found.occurrences) events.push_back(eventOf(o));
    return events;
  });
}

namespace {

// A file's memo lays out the details its occurrences show in the order they are reached,
// but the files' runs interleave, and where a memo keeps no copies the stored events and
// texts lie anywhere in a large store's memory, each a wait for main memory when its
// event is made and read. They are fetched some occurrences ahead, so that those waits
// overlap: first the details and what points to them, then (once the details are in)
// the texts they point to.
constexpr std::size_t kFetchDetailsAhead = 16;
constexpr std::size_t kFetchTextsAhead = 8;

void fetchLines(const void* from, std::size_t length) {
  const char* p = static_cast<const char*>(from);
  for (std::size_t offset = 0; offset < length; offset += 64) __builtin_prefetch(p + offset);
}

void fetchDetails(const FileOccurrence& o) {
  __builtin_prefetch(o.details);
  // With its count in front of it, as make_shared lays them out.
  fetchLines(reinterpret_cast<const char*>(o.texts) - 16, sizeof(EKEvent::Details) + 16);
}

void fetchTexts(const FileOccurrence& o) {
  for (const auto* text : {&o.texts->location, &o.texts->notes, &o.texts->title}) {
    if (*text) __builtin_prefetch((*text)->data());
  }
}

}  // namespace

// Each event is made just before the block sees it, so that a search holds one event
// at a time rather than all of them, and each is made in memory the last one freed.
void EKEventStore::enumerateEventsMatchingPredicate(const std::shared_ptr<EKEventPredicate>& predicate,
                                                    const EventBlock& block) const noexcept {
  if (!block || !predicate) return;
  Found found = zrkeel::platform::guarded([&] { return occurrencesMatching(*impl_, *predicate); });
  const std::vector<FileOccurrence>& all = found.occurrences;
  for (std::size_t i = 0; i < std::min(kFetchDetailsAhead, all.size()); ++i) fetchDetails(all[i]);
  for (std::size_t i = 0; i < std::min(kFetchTextsAhead, all.size()); ++i) fetchTexts(all[i]);
  bool stop = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i + kFetchDetailsAhead < all.size()) fetchDetails(all[i + kFetchDetailsAhead]);
    if (i + kFetchTextsAhead < all.size()) fetchTexts(all[i + kFetchTextsAhead]);
    const FileOccurrence& o = all[i];
    std::shared_ptr<EKEvent> event = zrkeel::platform::guarded([&] { return eventOf(o); });
    if (!event) return;  // no memory for it: the enumeration ends
    zrkeel::platform::runCallerCode(block, event, &stop);
    if (stop) break;
  }
}

namespace {

// Why a save did not happen, as the error it gives.
struct SaveFailure {
  EKErrorCode code;
  std::string text;
};

// Whether the event can be saved into the store: a new event with a calendar of the
// store's own (of its folder, or of EDS), dates in order and in range, and texts a
// calendar file can keep exactly.
std::optional<SaveFailure> whyEventCannotBeSaved(const EKEvent& event, const EKEventStore::Impl& impl) {
  if (event.eventIdentifier()) return SaveFailure{EKErrorCalendarReadOnly, "Changing a saved event is not supported."};
  if (!event.calendar()) return SaveFailure{EKErrorNoCalendar, "No calendar has been set."};
  if (!event.startDate()) return SaveFailure{EKErrorNoStartDate, "No start date has been set."};
  if (!event.endDate()) return SaveFailure{EKErrorNoEndDate, "No end date has been set."};
  if (*event.endDate() < *event.startDate()) {
    return SaveFailure{EKErrorDatesInverted, "The start date must be before the end date."};
  }
  // iCalendar texts carry every character but NUL and a carriage return (a line break is
  // written as \n, so one carried return would come back as a plain line feed): refused
  // rather than cut or changed.
  for (const auto* text : {&event.title(), &event.location(), &event.notes()}) {
    if (*text && text->value().find_first_of(std::string_view("\0\r", 2)) != std::string::npos) {
      return SaveFailure{EKErrorTextNotStorable,
                         "The event's title, location or notes hold a NUL character or a carriage return, which a "
                         "calendar file cannot keep."};
    }
  }
  for (NSDate date : {*event.startDate(), *event.endDate()}) {
    if (toUnix(date) < kEarliestCalendarSecond || toUnix(date) > kLatestCalendarSecond) {
      return SaveFailure{EKErrorDateOutOfRange,
                         "The date " + std::to_string(toUnix(date)) +
                             " (seconds since 1970) is outside the years 0001 to 9999 a calendar can hold."};
    }
  }
  const std::string& path = event.calendar()->calendarIdentifier();
  const std::string& directory = impl.directory;
  const bool ours = event.calendar()->layout() == EKCalendarLayoutEds
                        ? impl.eds != nullptr
                        : impl.readsFolder && path.rfind(directory + "/", 0) == 0 &&
                              path.find('/', directory.size() + 1) == std::string::npos;
  if (!ours) {
    return SaveFailure{EKErrorNoCalendar, "The calendar does not belong to this store."};
  }
  return std::nullopt;
}

// What is written for the event, under a new identifier.
NewEvent newEventFrom(const EKEvent& event) {
  NewEvent written;
  {
    std::unique_ptr<char, decltype(&g_free)> uuid(g_uuid_string_random(), &g_free);
    written.identifier = std::string(uuid.get()) + "@zrkeel";
  }
  written.title = event.title();
  written.location = event.location();
  written.notes = event.notes();
  written.start = toUnix(*event.startDate());
  written.end = toUnix(*event.endDate());
  written.allDay = event.isAllDay();
  if (!written.allDay && event.timeZone()) written.timeZone = event.timeZone()->name();
  return written;
}

// A new item of its own in the vdir calendar: created whole, never over another, so no
// lock is needed.
std::optional<SaveFailure> saveIntoVdirCalendar(EKEventStore::Impl& impl, const std::string& path,
                                                const NewEvent& written) {
  // Only the store's own calendars: never "..", "." or a hidden folder beside them.
  if (path[impl.directory.size() + 1] == '.') {
    return SaveFailure{EKErrorNoCalendar, "The calendar does not belong to this store."};
  }
  // What writers killed midway left is named after their events, so the whole folder
  // is looked through: once per store, as listing a folder of 100,000 items takes long.
  bool firstSaveHere = false;
  {
    zrkeel::platform::MutexLock lock(impl.mutex);
    firstSaveHere = impl.sweptItemFolders.insert(path).second;
  }
  if (firstSaveHere) removeStaleItemFiles(path);
  ItemCreated created = addEventToVdirCalendar(path, written);
  if (created.error) return SaveFailure{EKErrorCalendarNotWritten, *created.error};
  return std::nullopt;
}

// The event inserted into the calendar file (made when there is none), under the lock
// of the folder the file really is in.
std::optional<SaveFailure> saveIntoCalendarFile(EKEventStore::Impl& impl, const std::string& path,
                                                const std::string& title, const NewEvent& written) {
  g_mkdir_with_parents(impl.directory.c_str(), 0700);
  // Every writer of the file locks the folder the file really is in, also when this
  // store reaches it through a symbolic link from its own folder.
  std::string target = calendarFileTarget(path);
  std::string folderPath = target.substr(0, target.find_last_of('/'));
  FolderLock folder(folderPath.empty() ? std::string("/") : folderPath);
  if (!folder.locked()) {
    return SaveFailure{EKErrorCalendarNotWritten,
                       "The calendar folder " + folderPath + " could not be locked: " + folder.error()};
  }
  // The folder lock orders the writers; the store's own lock is not held meanwhile, so
  // searches go on while a save writes.
  if (auto failure = addEventToCalendarFile(path, title, written)) {
    return SaveFailure{EKErrorCalendarNotWritten, *failure};
  }
  return std::nullopt;
}

}  // namespace

bool EKEventStore::saveEvent(const std::shared_ptr<EKEvent>& event, EKSpan, bool commitNow,
                             std::shared_ptr<NSError>* error) noexcept {
  return zrkeel::platform::guarded([&] { return save(event, commitNow, error); },
                                   [&] {
                                     if (error) {
                                       *error = makeError(EKErrorOutOfResources,
                                                          "There was no memory to save the event.");
                                     }
                                     return false;
                                   });
}

bool EKEventStore::save(const std::shared_ptr<EKEvent>& event, bool commitNow, std::shared_ptr<NSError>* error) {
  auto fail = [&](const SaveFailure& failure) {
    if (error) *error = makeError(failure.code, failure.text);
    return false;
  };
  if (!event) return fail({EKErrorNoCalendar, "No event was given."});
  if (auto failure = whyEventCannotBeSaved(*event, *impl_)) return fail(*failure);
  if (!commitNow) {
    zrkeel::platform::MutexLock lock(impl_->mutex);
    impl_->uncommitted.push_back(event);
    return true;
  }

  NewEvent written = newEventFrom(*event);
  // The event as it is once saved, made before the save: nothing may fail after it.
  auto saved = std::make_shared<EKEvent::Details>(*event->details());
  saved->identifier = written.identifier;
  const std::string& path = event->calendar()->calendarIdentifier();
  struct stat onDisk {};
  if (event->calendar()->layout() == EKCalendarLayoutEds) {
    if (auto failure = impl_->eds->createEvent(path, written)) return fail({failure->code, failure->text});
    event->setDetails(std::move(saved));
    impl_->postChanged();
    return true;
  }
  const bool vdir = ::stat(path.c_str(), &onDisk) == 0 && S_ISDIR(onDisk.st_mode);
  if (auto failure = vdir ? saveIntoVdirCalendar(*impl_, path, written)
                          : saveIntoCalendarFile(*impl_, path, event->calendar()->title(), written)) {
    return fail(*failure);
  }
  // Saved: what follows cannot make it a failure. The watch sees this change too; it is
  // reported here, and without memory for that it is reported by the watch instead.
  // The scan reads the vdir folders' item lists, which searches read too: under the
  // store's lock.
  event->setDetails(std::move(saved));
  zrkeel::platform::bestEffort([&] {
    zrkeel::platform::MutexLock lock(impl_->mutex);
    impl_->known = impl_->scanFolder();
    ++impl_->knownVersion;
  });
  impl_->postChanged();
  return true;
}

bool EKEventStore::commit(std::shared_ptr<NSError>* error) noexcept {
  return zrkeel::platform::guarded([&]() -> bool {
    std::vector<std::shared_ptr<EKEvent>> pending;
    {
      zrkeel::platform::MutexLock lock(impl_->mutex);
      pending.swap(impl_->uncommitted);
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (!saveEvent(pending[i], EKSpanThisEvent, true, error)) {
        zrkeel::platform::MutexLock lock(impl_->mutex);
        impl_->uncommitted.insert(impl_->uncommitted.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i),
                                  pending.end());
        return false;
      }
    }
    return true;
  });
}

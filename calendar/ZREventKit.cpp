#include "zrkeel/ZREventKit.h"

#include <new>

#include "calendar/MeetingId.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/eventkit/EKEvent.h"
#include "zrkeel/platform/foundation/NSFileHandle.h"
#include "zrkeel/platform/foundation/NSNotificationCenter.h"

using zrkeel::platform::guarded;

namespace {

constexpr const char* kExecuteOnEventStore = "executeOnEventStore(action:)";
constexpr const char* kAddEventToCalendar = "addEventToCalendar(_:startDate:endDate:notes:)";

void logFailure(const char* operation, const std::shared_ptr<NSError>& error) noexcept {
  guarded([&] {
    std::string description = error ? error->description() : std::string("(null)");
    NSFileHandle::writeLineToStandardOutput(std::string(operation) + " failed with error " + description + ".");
  });
}

bool allowsService(EKAuthorizationStatus status) {
  return status == EKAuthorizationStatusNotDetermined || status == EKAuthorizationStatusAuthorized;
}

// The add action: a new event in the default calendar, saved at once. Without memory
// for the event nothing is saved, and that is a failed save too.
void addEvent(const std::shared_ptr<EKEventStore>& store, const std::string& title, NSDate startDate, NSDate endDate,
              const std::optional<std::string>& notes) noexcept {
  std::shared_ptr<NSError> error;
  bool saved = guarded([&] {
    auto event = EKEvent::eventWithEventStore(store);
    event->setTitle(title);
    event->setStartDate(startDate);
    event->setEndDate(endDate);
    event->setNotes(notes);
    event->setCalendar(store->defaultCalendarForNewEvents());
    return store->saveEvent(event, EKSpanThisEvent, true, &error);
  });
  if (!saved) logFailure(kAddEventToCalendar, error);
}

// The store-change name as the notification center takes it, made once (the first
// service makes it), so that unregistering in a destructor needs no memory.
const std::optional<NSNotificationName>& storeChangedName() {
  static const auto* name = new std::optional<NSNotificationName>(EKEventStoreChangedNotification);
  return *name;
}

// The first of location, notes and title that holds a meeting identifier decides.
std::optional<std::string> meetingIdOf(const EKEvent& event) {
  std::optional<std::string> id;
  if (event.location()) id = extractMeetingId(*event.location());
  if (!id && event.notes()) id = extractMeetingId(*event.notes());
  if (!id && event.title()) id = extractMeetingId(*event.title());
  return id;
}

}  // namespace

const NSNotificationName& ZREventStoreChanged() noexcept {
  // Never destroyed: services kept in globals post and unregister during the exit. Its
  // one allocation, 32 bytes on first use, is all that could fail here.
  static const NSNotificationName& name = *new NSNotificationName("ZREventStoreChangedNotification");
  return name;
}

bool ZREventKit::canAddEventsToCalendar() noexcept {
  return allowsService(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent));
}

std::shared_ptr<ZREventKit> ZREventKit::initWithToken(std::any token) noexcept {
  token.reset();  // neither read nor kept
  if (!allowsService(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent))) return nullptr;
  return guarded([] { return std::make_shared<ZREventKit>(Key{}, std::make_shared<EKEventStore>()); });
}

ZREventKit::ZREventKit(Key, std::shared_ptr<EKEventStore> eventStore) : eventStore_(std::move(eventStore)) {
  // Only this service's own store's changes arrive.
  NSNotificationCenter::defaultCenter().addObserver(
      this, [this](const std::shared_ptr<NSNotification>& n) { eventStoreChanged(n); }, storeChangedName(),
      eventStore_.get());
}

ZREventKit::~ZREventKit() {
  NSNotificationCenter::defaultCenter().removeObserver(this, storeChangedName(), eventStore_.get());
}

void ZREventKit::executeOnEventStore(Action action) noexcept {
  switch (EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent)) {
    case EKAuthorizationStatusAuthorized:
      action(eventStore_);
      return;
    case EKAuthorizationStatusNotDetermined: {
      // The completion keeps the action and the store alive until it runs; not the service.
      eventStore_->requestAccessToEntityType(
          EKEntityTypeEvent, [store = eventStore_, action = std::move(action)](bool granted,
                                                                                const std::shared_ptr<NSError>& error) {
            if (error) logFailure(kExecuteOnEventStore, error);
            if (granted) action(store);
          });
      return;
    }
    default:
      NSFileHandle::writeLineToStandardOutput("executeOnEventStore(action:) no authorization to create events.");
      return;
  }
}

void ZREventKit::addEventToCalendar(const std::string& title, NSDate startDate, NSDate endDate,
                                    const std::optional<std::string>& notes) noexcept {
  // Without memory for the action's copy of the values, a failed save.
  Action action = guarded([&] {
    return Action([title, startDate, endDate, notes](const std::shared_ptr<EKEventStore>& store) {
      addEvent(store, title, startDate, endDate, notes);
    });
  });
  if (!action) return logFailure(kAddEventToCalendar, nullptr);
  executeOnEventStore(std::move(action));
}

void ZREventKit::findMeetingEventsWithStartDate(NSDate startDate, NSDate endDate,
                                                MeetingEventsHandler completionHandler) noexcept {
  using Records = std::vector<std::shared_ptr<ZRMeetingEvent>>;
  // A pending search holds the service, the dates and the handler until access is
  // answered. Without memory for that the handler is called at once, with no events.
  struct PendingSearch {
    std::shared_ptr<ZREventKit> service;
    NSDate startDate, endDate;
    MeetingEventsHandler handler;
  };
  auto pending = guarded([&] {
    return std::make_shared<PendingSearch>(
        PendingSearch{std::static_pointer_cast<ZREventKit>(shared_from_this()), startDate, endDate, nullptr});
  });
  Action action;
  if (pending) {
    pending->handler = std::move(completionHandler);
    action = guarded([&] {
      return Action([pending](const std::shared_ptr<EKEventStore>& store) {
        // Without memory for the records, the events found so far are dropped: the
        // handler still comes, with none.
        auto events = guarded([&] {
          Records found;
          bool failed = false;  // the block may not throw through the store: it stops instead
          auto predicate = store->predicateForEventsWithStartDate(pending->startDate, pending->endDate, std::nullopt);
          store->enumerateEventsMatchingPredicate(predicate, [&](const std::shared_ptr<EKEvent>& event, bool* stop) {
            failed = !guarded([&] {
              auto id = meetingIdOf(*event);
              if (!id) return true;
              std::optional<std::string> organizer;
              if (event->organizer()) organizer = event->organizer()->name();
              found.push_back(makeMeetingEvent(std::move(*id), event->title(), organizer, event->startDate()));
              return true;
            });
            *stop = failed;
          });
          if (failed) throw std::bad_alloc();
          return found;
        });
        if (pending->handler) zrkeel::platform::runCallerCode(pending->handler, events);
      });
    });
  }
  if (action) return executeOnEventStore(std::move(action));
  const MeetingEventsHandler& handler = pending ? pending->handler : completionHandler;
  if (handler) zrkeel::platform::runCallerCode(handler, Records{});
}

std::shared_ptr<ZRMeetingEvent> ZREventKit::makeMeetingEvent(std::string meetingId, std::optional<std::string> title,
                                                             std::optional<std::string> organizer,
                                                             std::optional<NSDate> startDate) {
  return std::make_shared<ZRMeetingEvent>(ZRMeetingEvent::Key{}, std::move(meetingId), std::move(title),
                                          std::move(organizer), startDate);
}

void ZREventKit::eventStoreChanged(const std::shared_ptr<NSNotification>&) noexcept {
  NSNotificationCenter::defaultCenter().postNotificationName(ZREventStoreChanged(), nullptr);
}

#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSDate.h"
#include "zrkeel/platform/foundation/NSNotification.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"
#include "zrkeel/ZRMeetingEvent.h"

// The library's name for "the calendar store changed": "ZREventStoreChangedNotification".
// Made once, on first use (safe from several threads at once); the same object every time.
ZR_EXPORT const NSNotificationName& ZREventStoreChanged() noexcept;

// The calendar service. Each service owns one event store for its whole life and
// re-posts that store's change notifications on the default notification center under
// ZREventStoreChanged, with no object.
//
// Every operation asks for the calendar access status anew. Authorized: the operation
// runs at once on the caller's thread. Not determined: access is requested and the
// operation runs later, on the thread the platform answers on, if it is granted.
// Restricted, denied or anything else: one line on standard output,
//   executeOnEventStore(action:) no authorization to create events.
// An access request that ends with an error writes
//   executeOnEventStore(action:) failed with error <description>.
// and a failed save
//   addEventToCalendar(_:startDate:endDate:notes:) failed with error <description>.
// Nothing else is ever written, and no failure reaches the caller otherwise: nothing
// throws. A failure inside (no memory, no thread to be had) counts as the platform's:
// no service from initWithToken, the save-error line for an add, the access-error line
// for an access request that could not be made, and a search whose records cannot be
// made calls the handler with no events. The handler is the caller's code and must not
// throw: an exception leaving it ends the process (std::terminate).
class ZR_EXPORT ZREventKit : public NSObject {
  struct Key {
    explicit Key() = default;
  };

 public:
  using MeetingEventsHandler = std::function<void(const std::vector<std::shared_ptr<ZRMeetingEvent>>& events)>;

  // Whether events may be added: true when access is not determined or authorized.
  static bool canAddEventsToCalendar() noexcept;

  // A new service, or absent when calendar access is restricted or denied. The token is
  // neither read nor kept. Never asks the user for access.
  static std::shared_ptr<ZREventKit> initWithToken(std::any token = {}) noexcept;

  ZREventKit(Key, std::shared_ptr<EKEventStore> eventStore);
  ZREventKit() = delete;
  ~ZREventKit() override;

  // Adds an event with the title, dates and notes to the default calendar. Returns once
  // the event is saved, access has been requested or the refusal line is written. A
  // request still pending when the service goes away still saves the event if granted.
  void addEventToCalendar(const std::string& title, NSDate startDate, NSDate endDate,
                          const std::optional<std::string>& notes) noexcept;

  // Calls the handler once with the events of all calendars overlapping the period
  // whose location, notes or title (the first of these that holds one) carries a
  // meeting identifier, in the order the store gives them. Never called when access is
  // refused.
  void findMeetingEventsWithStartDate(NSDate startDate, NSDate endDate, MeetingEventsHandler completionHandler) noexcept;

  // Re-posts ZREventStoreChanged (no object, no user information), whatever the
  // notification carries. Called by the default center for the store's changes.
  void eventStoreChanged(const std::shared_ptr<NSNotification>& notification) noexcept;

 private:
  using Action = std::function<void(const std::shared_ptr<EKEventStore>&)>;
  ZR_HIDDEN void executeOnEventStore(Action action) noexcept;
  // A meeting-event record with all four values at once; the only way records are made.
  ZR_HIDDEN static std::shared_ptr<ZRMeetingEvent> makeMeetingEvent(std::string meetingId,
                                                                     std::optional<std::string> title,
                                                                     std::optional<std::string> organizer,
                                                                     std::optional<NSDate> startDate);

  const std::shared_ptr<EKEventStore> eventStore_;
};

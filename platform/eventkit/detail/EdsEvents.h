#pragma once

// The events of one Evolution Data Server calendar as entries of the store's own index:
// each UID (a single event, or a series with its detached instances) one parsed
// CalendarFile, read by the same steps as a calendar file's events and expanded by the
// same searches. Kept current from what the calendar's view reports, which the EDS
// module hands over as libical components (EdsModule.h). Private to the platform layer.

#include <libical/ical.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zrkeel/platform/eventkit/EKCalendar.h"
#include "platform/eventkit/detail/CalendarFile.h"
#include "platform/eventkit/detail/CalendarParsing.h"
#include "platform/eventkit/detail/EdsModule.h"

namespace zrkeel::platform::eventkit {

class EdsEvents final : public EdsIndex {
 public:
  explicit EdsEvents(std::shared_ptr<EKCalendar> calendar);
  EdsEvents(const EdsEvents&) = delete;
  EdsEvents& operator=(const EdsEvents&) = delete;

  const std::shared_ptr<EKCalendar>& calendar() const noexcept override { return calendar_; }

  // Objects the view added or changed: single events, series and detached instances,
  // each replacing what the index held for its UID and RECURRENCE-ID; what is not an
  // event with a UID is passed over.
  void put(const EdsObject* objects, std::size_t count) override;
  // An object the view removed: the whole event when rid is empty (as EDS reports a
  // series removed with its instances), else that instance alone.
  void remove(const std::string& uid, const std::string& rid) override;

  // The TZIDs the events name that neither libical's built-in zones nor a zone given
  // with addZone define: zones the calendar itself holds, to be asked for. Until one
  // comes, times in it read as floating times.
  std::set<std::string> unknownZones() const override;
  // The calendar's definition of the zone; the events that name it are read again.
  void addZone(const std::string& tzid, icalcomponent* vtimezone) override;

  // The entries, by UID: the same list object until the events change.
  std::shared_ptr<const Files> files() const override;
  std::size_t size() const noexcept { return items_.size(); }
  // How many components have been read into entries so far.
  std::size_t componentsRead() const noexcept { return componentsRead_; }

 private:
  // What series, instances and events in zones not yet known keep, to be read again
  // from all their components when one of them changes: the iCalendar text of each
  // component (by RECURRENCE-ID, "" for the master), and the zones it misses.
  struct Parts {
    std::map<std::string, std::string> texts;
    std::set<std::string> unknownZones;
  };
  struct Item {
    std::shared_ptr<const CalendarFile> parsed;
    std::unique_ptr<Parts> parts;  // none for a plain single event, its one component the whole entry
  };

  // Reads the item anew from its parts, the live component standing in for its own
  // part (rid) when given.
  void rebuild(Item& item, icalcomponent* live = nullptr, const std::string& rid = {}) ZR_REQUIRES(libicalMutex());
  std::unique_ptr<ZoneTable> zonesFor(const std::set<std::string>& tzids) const;
  // The TZIDs of the component's times that no built-in or given zone defines.
  std::set<std::string> zonesNotKnown(icalcomponent* component);

  std::shared_ptr<EKCalendar> calendar_;
  std::map<std::string, Item> items_;
  std::map<std::string, IcalComponentPtr> zones_;  // the calendar's own zones, by TZID
  std::set<std::string> builtInZones_;         // TZIDs found built in, asked once
  ParticipantList participants_;               // the calendar's organizers, shared by its events
  mutable std::shared_ptr<const Files> files_;
  std::size_t componentsRead_ = 0;
};

}  // namespace zrkeel::platform::eventkit

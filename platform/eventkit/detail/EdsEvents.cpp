/*
 * Turns the components a calendar's view reports into one parsed entry per UID. A lone event is
 * read straight from the live component, while series, instances and events with missing zones
 * also keep their components as text, from which rebuild makes the entry again when put, remove or
 * addZone changes something. unknownZones gathers the TZIDs still missing and addZone supplies
 * them. Changes drop the cached list, and files builds a new one when next asked.
 */
#include "platform/eventkit/detail/EdsEvents.h"

namespace zrkeel::platform::eventkit {
namespace {

// The properties whose times a TZID parameter places in a zone.
constexpr icalproperty_kind kZonedTimes[] = {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_RECURRENCEID_PROPERTY,
                                             ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY};

}  // namespace

EdsEvents::EdsEvents(std::shared_ptr<EKCalendar> calendar) : calendar_(std::move(calendar)) {}

// Times without a TZID, or with an empty one, are passed over. Built-in names are remembered after
// the first lookup, but unknown ones are not, so a zone given later through addZone is found on
// the next call.
std::set<std::string> EdsEvents::zonesNotKnown(icalcomponent* component) {
  std::set<std::string> unknown;
  for (icalproperty_kind kind : kZonedTimes) {
    for (icalproperty* p = icalcomponent_get_first_property(component, kind); p;
         p = icalcomponent_get_next_property(component, kind)) {
      icalparameter* parameter = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
      const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
      if (!tzid || !*tzid || builtInZones_.count(tzid) || zones_.count(tzid)) continue;
      if (ZoneTable().resolve(tzid)) {
        builtInZones_.insert(tzid);
      } else {
        unknown.insert(tzid);
      }
    }
  }
  return unknown;
}

std::unique_ptr<ZoneTable> EdsEvents::zonesFor(const std::set<std::string>& tzids) const {
  auto table = std::make_unique<ZoneTable>();
  for (const std::string& tzid : tzids) {
    // A TZID without a stored definition is left out of the table.
    if (auto it = zones_.find(tzid); it != zones_.end()) table->add(it->second.get());
  }
  return table;
}

void EdsEvents::put(const EdsObject* objects, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    icalcomponent* raw = objects[i].component;
    if (!raw || icalcomponent_isa(raw) != ICAL_VEVENT_COMPONENT) continue;
    const char* uid = icalcomponent_get_uid(raw);
    if (!uid || !*uid) continue;
    const std::string& rid = objects[i].recurrenceId;
    MutexLock lock(libicalMutex());
    ++componentsRead_;
    Item& item = items_[uid];
    // An entry whose only part is the master, kept under "", can become plain again because this
    // object replaces that part. With a detached instance among its parts it cannot, as the
    // instance would be lost.
    bool plain = rid.empty() && !objects[i].recurs && zonesNotKnown(raw).empty() &&
                 (!item.parts || (item.parts->texts.size() == 1 && item.parts->texts.count("")));
    if (plain) {
      // The most common object by far, and the whole of its entry.
      item.parts.reset();
      std::vector<icalcomponent*> one{raw};
      item.parsed = calendarFromComponents(one, std::make_unique<ZoneTable>(), calendar_, participants_);
    } else {
      if (!item.parts) item.parts = std::make_unique<Parts>();
      // The component is the caller's and lasts only for this call, so its text is what later
      // rebuilds read.
      IcalStringPtr text(icalcomponent_as_ical_string_r(raw));
      item.parts->texts[rid] = text ? text.get() : "";
      rebuild(item, raw, rid);
    }
    files_.reset();
  }
}

void EdsEvents::remove(const std::string& uid, const std::string& rid) {
  auto it = items_.find(uid);
  if (it == items_.end()) return;
  files_.reset();
  Item& item = it->second;
  if (rid.empty()) {
    items_.erase(it);
    return;
  }
  // An instance the entry does not hold leaves it as it is.
  if (!item.parts || !item.parts->texts.erase(rid)) return;
  // Without its last part the event no longer exists, so the entry goes too.
  if (item.parts->texts.empty()) {
    items_.erase(it);
    return;
  }
  MutexLock lock(libicalMutex());
  rebuild(item);
}

// Needs item.parts to be set. The missing zones are worked out afresh, so a zone that has since
// arrived drops out of unknownZones.
void EdsEvents::rebuild(Item& item, icalcomponent* live, const std::string& liveRid) {
  // Owns the components that events merely points to, so it has to outlive the
  // calendarFromComponents call below.
  std::vector<IcalComponentPtr> parsed;  // the parts read back from their texts
  std::vector<icalcomponent*> events;
  item.parts->unknownZones.clear();
  std::set<std::string> named;
  for (const auto& [rid, text] : item.parts->texts) {
    icalcomponent* c = nullptr;
    // The live component spares parsing the text that put has just made from it.
    if (live && rid == liveRid) {
      c = live;
    } else {
      parsed.emplace_back(parseCalendar(text));
      c = parsed.back().get();
    }
    // A part whose text gives no component is skipped, and the entry is made from the others.
    if (!c) continue;
    events.push_back(c);
    std::set<std::string> unknown = zonesNotKnown(c);
    item.parts->unknownZones.insert(unknown.begin(), unknown.end());
    for (icalproperty_kind kind : kZonedTimes) {
      for (icalproperty* p = icalcomponent_get_first_property(c, kind); p; p = icalcomponent_get_next_property(c, kind)) {
        if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
          // Only zones given through addZone are collected for the table.
          if (const char* name = icalparameter_get_tzid(tzid); name && zones_.count(name)) named.insert(name);
        }
      }
    }
  }
  item.parsed = calendarFromComponents(events, zonesFor(named), calendar_, participants_);
}

std::set<std::string> EdsEvents::unknownZones() const {
  std::set<std::string> all;
  for (const auto& [uid, item] : items_) {
    if (item.parts) all.insert(item.parts->unknownZones.begin(), item.parts->unknownZones.end());
  }
  return all;
}

void EdsEvents::addZone(const std::string& tzid, icalcomponent* raw) {
  if (!raw) return;
  MutexLock lock(libicalMutex());
  // The definition is stored before the loop because rebuild looks it up in zones_. The clone
  // keeps it independent of the caller's component.
  zones_.insert_or_assign(tzid, IcalComponentPtr(icalcomponent_new_clone(raw)));
  for (auto& [uid, item] : items_) {
    // Rebuilding changes the item in place and neither adds nor removes entries, so the loop over
    // items_ stays valid.
    if (item.parts && item.parts->unknownZones.count(tzid)) rebuild(item);
  }
  files_.reset();
}

// A change makes the next call build a separate list, so a caller still holding an earlier one
// sees it unaltered.
std::shared_ptr<const EdsEvents::Files> EdsEvents::files() const {
  if (!files_) {
    auto files = std::make_shared<Files>();
    files->reserve(items_.size());
    for (const auto& [uid, item] : items_) {
      // Entries that yielded no events stay in the index but are not listed.
      if (item.parsed && !item.parsed->events.empty()) files->push_back(item.parsed);
    }
    files_ = std::move(files);
  }
  return files_;
}

}  // namespace zrkeel::platform::eventkit

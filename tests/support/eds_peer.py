"""The tests' peer on a private Evolution Data Server: a second client of the same bus,
through EDS's own introspection bindings, as the desktop's calendar programs are.

Reads one JSON request a line on standard input and writes one JSON answer a line:
{"error": TEXT} when a request fails (the next requests still run). Calendars are named
by their source UID or their display name. Times are Unix seconds.

  {"op": "calendars"}                                   -> {"calendars": [{uid, title, enabled, readonly, default, backend}]}
  {"op": "new-calendar", "title": T}                    -> {"uid": U}
  {"op": "add", "calendar": C, "ics": VEVENT}           -> {"uid": U}   (an event with RECURRENCE-ID detaches that instance)
  {"op": "modify", "calendar": C, "ics": VEVENT}        -> {}           (the whole series, or the instance RECURRENCE-ID names)
  {"op": "remove", "calendar": C, "uid": U, "rid": R?}  -> {}
  {"op": "get", "calendar": C, "uid": U}                -> {"components": [{uid, rid, summary, description, location,
                                                             dtstart: {value, tzid, utc}, dtend: {...}}]}
  {"op": "instances", "calendar": C, "from": S, "to": E, "uid": U?}
                                                        -> {"instances": [{uid, summary, start, end}]} in start order
  {"op": "enable" | "disable" | "remove-calendar", "calendar": C} -> {}
  {"op": "rename", "calendar": C, "title": T}           -> {}
  {"op": "add-zone", "calendar": C, "ics": VTIMEZONE}   -> {}   (a zone of the calendar's own, for its events' TZIDs)
"""

import json
import sys
import time

import gi

gi.require_version("EDataServer", "1.2")
gi.require_version("ECal", "2.0")
gi.require_version("ICalGLib", "3.0")
from gi.repository import ECal, EDataServer, ICalGLib  # noqa: E402

WAIT_FOR_CONNECTED = 0xFFFFFFFF  # a finite wait would be waited in full: the local backend never says "connected"

registry = EDataServer.SourceRegistry.new_sync(None)
clients = {}


def source_of(name):
    for source in registry.list_sources(EDataServer.SOURCE_EXTENSION_CALENDAR):
        if source.get_uid() == name or source.get_display_name() == name:
            return source
    raise LookupError("no calendar %r" % name)


def client_of(name):
    source = source_of(name)
    uid = source.get_uid()
    if uid not in clients:
        clients[uid] = ECal.Client.connect_sync(source, ECal.ClientSourceType.EVENTS, WAIT_FOR_CONNECTED, None)
    return clients[uid]


def vevent(text):
    component = ICalGLib.Component.new_from_string(text)
    if component is None:
        raise ValueError("not an iCalendar component")
    if component.isa() == ICalGLib.ComponentKind.VCALENDAR_COMPONENT:
        component = component.get_first_component(ICalGLib.ComponentKind.VEVENT_COMPONENT)
    return component


def time_of(component, kind):
    prop = component.get_first_property(kind)
    if prop is None:
        return None
    value = prop.get_value().get_datetime() if kind != ICalGLib.PropertyKind.RECURRENCEID_PROPERTY else prop.get_recurrenceid()
    tzid = prop.get_first_parameter(ICalGLib.ParameterKind.TZID_PARAMETER)
    tzid = tzid.get_tzid() if tzid else None
    return {"value": value.as_ical_string(), "tzid": tzid, "utc": value.is_utc()}


def text_of(component, kind):
    prop = component.get_first_property(kind)
    return prop.get_value_as_string() if prop is not None else None


def described(component):
    rid = time_of(component, ICalGLib.PropertyKind.RECURRENCEID_PROPERTY)
    return {
        "uid": component.get_uid(),
        "rid": rid["value"] if rid else None,
        "summary": component.get_summary(),
        "description": component.get_description(),
        "location": component.get_location(),
        "dtstart": time_of(component, ICalGLib.PropertyKind.DTSTART_PROPERTY),
        "dtend": time_of(component, ICalGLib.PropertyKind.DTEND_PROPERTY),
    }


def commit(source):
    registry.commit_source_sync(source, None)


def answer(request):
    op = request["op"]
    if op == "calendars":
        default = registry.ref_default_calendar()
        out = []
        for source in registry.list_sources(EDataServer.SOURCE_EXTENSION_CALENDAR):
            extension = source.get_extension(EDataServer.SOURCE_EXTENSION_CALENDAR)
            entry = {"uid": source.get_uid(), "title": source.get_display_name(),
                     "enabled": registry.check_enabled(source), "backend": extension.get_backend_name(),
                     "default": default is not None and default.get_uid() == source.get_uid()}
            if entry["enabled"]:
                entry["readonly"] = client_of(source.get_uid()).is_readonly()
            out.append(entry)
        return {"calendars": out}
    if op == "new-calendar":
        source = EDataServer.Source.new(None, None)
        source.set_display_name(request["title"])
        source.set_parent("local-stub")
        source.get_extension(EDataServer.SOURCE_EXTENSION_CALENDAR).set_backend_name("local")
        commit(source)
        uid = source.get_uid()
        deadline = time.monotonic() + 10
        while registry.ref_source(uid) is None and time.monotonic() < deadline:
            time.sleep(0.01)
        return {"uid": uid}
    if op == "add":
        client = client_of(request["calendar"])
        component = vevent(request["ics"])
        if component.get_first_property(ICalGLib.PropertyKind.RECURRENCEID_PROPERTY) is not None:
            # How calendar programs move or change one occurrence of a series.
            client.modify_object_sync(component, ECal.ObjModType.THIS, ECal.OperationFlags.NONE, None)
            return {"uid": component.get_uid()}
        ok, uid = client.create_object_sync(component, ECal.OperationFlags.NONE, None)
        return {"uid": uid}
    if op == "modify":
        client = client_of(request["calendar"])
        component = vevent(request["ics"])
        instance = component.get_first_property(ICalGLib.PropertyKind.RECURRENCEID_PROPERTY) is not None
        client.modify_object_sync(component, ECal.ObjModType.THIS if instance else ECal.ObjModType.ALL,
                                  ECal.OperationFlags.NONE, None)
        return {}
    if op == "remove":
        client = client_of(request["calendar"])
        rid = request.get("rid")
        client.remove_object_sync(request["uid"], rid, ECal.ObjModType.THIS if rid else ECal.ObjModType.ALL,
                                  ECal.OperationFlags.NONE, None)
        return {}
    if op == "get":
        client = client_of(request["calendar"])
        ok, components = client.get_objects_for_uid_sync(request["uid"], None)
        return {"components": [described(c.get_icalcomponent()) for c in components]}
    if op == "instances":
        client = client_of(request["calendar"])
        found = []

        def collect(component, start, end, *rest):
            found.append({"uid": component.get_uid(), "summary": component.get_summary(),
                          "start": start.as_timet_with_zone(start.get_timezone()),
                          "end": end.as_timet_with_zone(end.get_timezone())})
            return True

        if "uid" in request:
            # Right also for an instance detached since the factory started; the range
            # queries are not (see the test notes on the factory's index).
            ok, components = client.get_objects_for_uid_sync(request["uid"], None)
            master = next((c for c in components if not c.is_instance()), components[0])
            client.generate_instances_for_object_sync(master.get_icalcomponent(), request["from"], request["to"],
                                                      None, collect)
        else:
            client.generate_instances_sync(request["from"], request["to"], None, collect)
        found.sort(key=lambda i: (i["start"], i["uid"]))
        return {"instances": found}
    if op in ("enable", "disable"):
        source = source_of(request["calendar"])
        source.set_enabled(op == "enable")
        commit(source)
        return {}
    if op == "rename":
        source = source_of(request["calendar"])
        source.set_display_name(request["title"])
        commit(source)
        return {}
    if op == "add-zone":
        zone = ICalGLib.Timezone.new()
        if not zone.set_component(ICalGLib.Component.new_from_string(request["ics"])):
            raise ValueError("not a VTIMEZONE")
        client_of(request["calendar"]).add_timezone_sync(zone, None)
        return {}
    if op == "remove-calendar":
        source_of(request["calendar"]).remove_sync(None)
        return {}
    raise ValueError("unknown request %r" % op)


for line in sys.stdin:
    if not line.strip():
        continue
    try:
        reply = answer(json.loads(line))
    except Exception as failure:  # one failed request answers with its error; the rest still run
        reply = {"error": "%s: %s" % (type(failure).__name__, failure)}
    sys.stdout.write(json.dumps(reply) + "\n")
    sys.stdout.flush()

// The Evolution Data Server module's reader (EdsModule.h): built into eds.so, not into
// the library (cmake/Modules.cmake).
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/detail/ModuleEntry.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/detail/ThreadSafety.h"
#include "platform/eventkit/detail/EdsBoundedCall.h"
#include "platform/eventkit/detail/EdsModule.h"
#include "platform/eventkit/detail/FolderWatch.h"

namespace zrkeel::platform::eventkit {
namespace {

// A finite wait would be waited in full: the local backend never reports "connected"
// on a machine without a network. This one does not wait for it at all.
constexpr guint32 kDoNotWaitForConnected = static_cast<guint32>(-1);
constexpr const char* kEveryObject = "#t";
constexpr int kMaximumWritabilityRereads = 3;

// A timer on the thread-default main context (the watching thread's).
GAttachedSourcePtr startTimer(std::chrono::milliseconds after, GSourceFunc callback, gpointer data) {
  GAttachedSourcePtr timer(g_timeout_source_new(static_cast<guint>(after.count())));
  g_source_set_callback(timer.get(), callback, data, nullptr);
  g_source_attach(timer.get(), g_main_context_get_thread_default());
  return timer;
}

std::string text(const gchar* s) { return s ? s : ""; }

// Whether the calendar's backend reads another store of EDS's (the birthdays calendar
// reads the address books), which takes its clients longest to open.
bool readsOtherStores(ESource* source) {
  auto* extension = static_cast<ESourceBackend*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
  const gchar* backend = extension ? e_source_backend_get_backend_name(extension) : nullptr;
  return backend && std::strcmp(backend, "contacts") == 0;
}

std::string displayNameOf(ESource* source) {
  GCharPtr name(e_source_dup_display_name(source));
  return name && *name ? name.get() : text(e_source_get_uid(source));
}

icalcomponent* nativeOf(ICalComponent* component) {
  return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component)));
}

// A view's object as the index takes it.
EdsObject objectOf(ICalComponent* component) {
  EdsObject object;
  object.component = component ? nativeOf(component) : nullptr;
  if (!object.component) return object;
  GCharPtr rid(e_cal_util_component_get_recurid_as_string(component));
  object.recurrenceId = rid ? rid.get() : "";
  object.recurs = e_cal_util_component_has_recurrences(component);
  return object;
}

using Snapshot = EdsStore::Snapshot;
using Calendar = EdsStore::Calendar;
using Failure = EdsStore::Failure;

// What lives on the watching thread: the bus, the registry, a client and a view per
// calendar, and their events. Only the watching thread touches it, except the
// published part, which is guarded by `mutex`.
struct Core : std::enable_shared_from_this<Core> {
  struct Source {
    Core* core = nullptr;
    std::string uid;
    GObjectPtr<ESource> source;
    GObjectPtr<ECalClient> client;
    GObjectPtr<ECalClientView> view;
    GObjectPtr<GCancellable> cancellable;  // of the calls reading it
    GAttachedSourcePtr timer;              // bounds its reading
    std::vector<gulong> clientHandlers, viewHandlers;
    std::shared_ptr<EKCalendar> calendar;
    std::unique_ptr<EdsIndex> events;   // what the store sees
    std::unique_ptr<EdsIndex> reading;  // a reading under way (the first, or after the factory came back)
    int zonesPending = 0;
    int writabilityRereads = 0;
    bool viewComplete = false;  // of the reading under way
    bool firstReading = true;   // counts towards the store's first reading
  };

  EdsHost* host = nullptr;
  GObjectPtr<GDBusConnection> bus;
  gulong busClosedHandler = 0;
  GObjectPtr<ESourceRegistry> registry;
  std::vector<gulong> registryHandlers;
  std::map<std::string, std::unique_ptr<Source>> sources;
  std::set<std::string> ownSaves;  // UIDs this store created that its views have yet to report
  GAttachedSourcePtr quiet;  // ends a burst of changes
  GAttachedSourcePtr readingTimer;
  int readingsPending = 0;
  bool closed = false;

  // What the store reads, from any thread.
  mutable Mutex mutex;
  mutable ConditionVariable readingEnded;
  bool firstReadingDone ZR_GUARDED_BY(mutex) = false;
  // A snapshot was given before the first reading ended.
  mutable bool servedIncomplete ZR_GUARDED_BY(mutex) = false;
  Snapshot published ZR_GUARDED_BY(mutex);
  // By source UID: client, read-only.
  std::map<std::string, std::pair<GObjectPtr<ECalClient>, bool>> clients ZR_GUARDED_BY(mutex);

  // -- The steps of the first reading, each a callback of the one before. The library
  // found EDS on the session bus before it loaded the module.

  void start(std::chrono::steady_clock::time_point firstReadingEnds) {
    const auto left = std::max(std::chrono::steady_clock::duration::zero(),
                               firstReadingEnds - std::chrono::steady_clock::now());
    readingTimer = startTimer(std::chrono::ceil<std::chrono::milliseconds>(left), readingBoundPassed, this);
    // The bus connection, the registry's and the clients' setting up are never
    // cancelled: the process's connection to the bus is one, shared by every store and
    // by EDS's own objects, and a cancelled first request fails it for all of them. A
    // store that goes first lets their answers go; the bounds still hold.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, busReady, new std::weak_ptr<Core>(weak_from_this()));
  }

  static void busReady(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<Core>> weak(static_cast<std::weak_ptr<Core>*>(data));
    GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, nullptr));
    // Unless told otherwise GDBus ends the process when its session bus goes: not ours.
    if (bus) g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    auto core = weak->lock();
    if (!core || core->closed || !bus || g_dbus_connection_is_closed(bus.get())) {
      if (core && !core->closed) core->endFirstReading();
      return;
    }
    core->busClosedHandler = g_signal_connect(bus.get(), "closed", G_CALLBACK(busClosed), core.get());
    core->bus = std::move(bus);
    e_source_registry_new(nullptr, registryReady, new std::weak_ptr<Core>(core));
  }

  static void registryReady(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<Core>> weak(static_cast<std::weak_ptr<Core>*>(data));
    GObjectPtr<ESourceRegistry> owned(e_source_registry_new_finish(result, nullptr));
    auto core = weak->lock();
    if (!core || core->closed || !owned) {
      if (core && !core->closed) core->endFirstReading();
      return;
    }
    core->registry = std::move(owned);
    ESourceRegistry* registry = core->registry.get();
    for (const char* signal : {"source-added", "source-removed", "source-enabled", "source-disabled", "source-changed"}) {
      core->registryHandlers.push_back(g_signal_connect(registry, signal, G_CALLBACK(registryChanged), core.get()));
    }
    core->registryHandlers.push_back(
        g_signal_connect(registry, "notify::default-calendar", G_CALLBACK(defaultChanged), core.get()));
    GObjectListPtr list(e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR));
    // EDS's clients connect one after the other: calendars of their own first, those
    // read from other stores (birthdays from the address books) after them, to be
    // opened while the first stream their events.
    for (bool fromOtherStores : {false, true}) {
      for (GList* l = list.get(); l; l = l->next) {
        if (readsOtherStores(E_SOURCE(l->data)) == fromOtherStores) core->addSource(E_SOURCE(l->data), true);
      }
    }
    if (core->readingsPending == 0) core->endFirstReading();
  }

  // -- One calendar: connecting, its view, its first objects and the zones they name.

  void addSource(ESource* source, bool partOfFirstReading) {
    std::string uid = text(e_source_get_uid(source));
    if (uid.empty() || sources.count(uid) || !e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR)) return;
    auto entry = std::make_unique<Source>();
    entry->core = this;
    entry->uid = uid;
    entry->source.reset(E_SOURCE(g_object_ref(source)));
    entry->firstReading = partOfFirstReading;
    if (partOfFirstReading) ++readingsPending;
    Source* s = entry.get();
    sources.emplace(uid, std::move(entry));
    connect(s);
  }

  void connect(Source* s) {
    s->cancellable.reset(g_cancellable_new());
    s->viewComplete = false;
    keepReading(s);
    e_cal_client_connect(s->source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kDoNotWaitForConnected, nullptr, clientReady,
                         new SourceRef{weak_from_this(), s->uid, s->cancellable.get()});
  }

  // Names a source from a callback: the source may be gone (or read anew) by then.
  struct SourceRef {
    SourceRef(std::weak_ptr<Core> c, std::string u, GCancellable* r)
        : core(std::move(c)), uid(std::move(u)), reading(G_CANCELLABLE(g_object_ref(r))) {}

    std::weak_ptr<Core> core;
    std::string uid;
    GObjectPtr<GCancellable> reading;  // the reading the call belongs to (held: never another's address)
    Source* find() const {
      auto c = core.lock();
      if (!c || c->closed) return nullptr;
      auto it = c->sources.find(uid);
      return it != c->sources.end() && it->second->cancellable.get() == reading.get() ? it->second.get() : nullptr;
    }
  };

  static void clientReady(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SourceRef> ref(static_cast<SourceRef*>(data));
    GObjectPtr<EClient> connected(e_cal_client_connect_finish(result, nullptr));
    Source* s = ref->find();
    if (!s || !connected) {
      if (s) s->core->sourceFailed(s);
      return;
    }
    EClient* client = connected.get();
    s->client.reset(E_CAL_CLIENT(connected.release()));
    s->calendar =
        s->core->host->makeCalendar(displayNameOf(s->source.get()), s->uid, !e_client_is_readonly(client));
    s->reading = s->core->host->makeIndex(s->calendar);
    s->core->keepReading(s);
    s->clientHandlers.push_back(g_signal_connect(client, "backend-died", G_CALLBACK(backendDied), s));
    s->clientHandlers.push_back(g_signal_connect(client, "notify::readonly", G_CALLBACK(readOnlyChanged), s));
    e_cal_client_get_view(s->client.get(), kEveryObject, s->cancellable.get(), viewReady, ref.release());
  }

  static void viewReady(GObject* client, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SourceRef> ref(static_cast<SourceRef*>(data));
    GObjectPtr<ECalClientView> made;
    bool ok = e_cal_client_get_view_finish(E_CAL_CLIENT(client), result, outParam(made), nullptr);
    Source* s = ref->find();
    if (!s || !ok || !made) {
      if (s) s->core->sourceFailed(s);
      return;
    }
    s->view = std::move(made);
    ECalClientView* view = s->view.get();
    s->core->keepReading(s);
    s->viewHandlers = {
        g_signal_connect(view, "objects-added", G_CALLBACK(objectsPut), s),
        g_signal_connect(view, "objects-modified", G_CALLBACK(objectsPut), s),
        g_signal_connect(view, "objects-removed", G_CALLBACK(objectsRemoved), s),
        g_signal_connect(view, "complete", G_CALLBACK(viewComplete), s),
    };
    GErrorPtr error;
    e_cal_client_view_start(view, outParam(error));
    if (error) s->core->sourceFailed(s);
  }

  static void objectsPut(ECalClientView*, GSList* objects, gpointer data) {
    auto* s = static_cast<Source*>(data);
    std::vector<EdsObject> components;
    bool own = true;  // every object one this store saved, reported once
    for (GSList* o = objects; o; o = o->next) {
      auto* component = static_cast<ICalComponent*>(o->data);
      components.push_back(objectOf(component));
      const char* uid = i_cal_component_get_uid(component);
      bool saved = uid && !e_cal_util_component_is_instance(component) && s->core->ownSaves.erase(uid) > 0;
      own = own && saved;
    }
    EdsIndex* target = s->reading ? s->reading.get() : s->events.get();
    if (!target) return;
    if (target == s->reading.get()) s->core->keepReading(s);
    target->put(components.data(), components.size());
    if (target == s->events.get()) s->core->eventsChanged(!own);
  }

  static void objectsRemoved(ECalClientView*, GSList* ids, gpointer data) {
    auto* s = static_cast<Source*>(data);
    EdsIndex* target = s->reading ? s->reading.get() : s->events.get();
    if (!target) return;
    for (GSList* i = ids; i; i = i->next) {
      auto* id = static_cast<ECalComponentId*>(i->data);
      target->remove(text(e_cal_component_id_get_uid(id)), text(e_cal_component_id_get_rid(id)));
    }
    if (target == s->events.get()) s->core->eventsChanged(true);
  }

  static void viewComplete(ECalClientView*, const GError*, gpointer data) {
    auto* s = static_cast<Source*>(data);
    if (!s->reading) return;
    // A client that connects while the factory is still opening the calendar is told it
    // is read-only until the opening ends, which it has once the view is full: the
    // events are read again under the calendar's settled state (a few times at most).
    if (s->calendar->allowsContentModifications() == e_client_is_readonly(E_CLIENT(s->client.get())) &&
        ++s->writabilityRereads <= kMaximumWritabilityRereads) {
      s->core->readAgain(s);
      return;
    }
    s->viewComplete = true;
    s->core->keepReading(s);
    // Times in zones the calendar defines itself read right once those come.
    for (const std::string& tzid : s->reading->unknownZones()) {
      ++s->zonesPending;
      auto* zone = new ZoneRef{{s->core->weak_from_this(), s->uid, s->cancellable.get()}, tzid};
      e_cal_client_get_timezone(s->client.get(), tzid.c_str(), s->cancellable.get(), zoneReady, zone);
    }
    if (s->zonesPending == 0) s->core->readingDone(s);
  }

  struct ZoneRef {
    SourceRef source;
    std::string tzid;
  };

  static void zoneReady(GObject* client, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ZoneRef> ref(static_cast<ZoneRef*>(data));
    ICalTimezone* zone = nullptr;  // the client's own
    bool ok = e_cal_client_get_timezone_finish(E_CAL_CLIENT(client), result, &zone, nullptr);
    Source* s = ref->source.find();
    if (!s) return;
    EdsIndex* target = s->reading ? s->reading.get() : s->events.get();
    if (ok && zone && target) {
      if (GObjectPtr<ICalComponent> definition(i_cal_timezone_get_component(zone)); definition) {
        if (icalcomponent* raw = nativeOf(definition.get())) target->addZone(ref->tzid, raw);
        // A zone that came after its reading had ended without it, at its bound.
        if (target == s->events.get()) s->core->eventsChanged(true);
      }
    }
    if (--s->zonesPending == 0 && s->reading) s->core->readingDone(s);
  }

  void readingDone(Source* s) {
    s->timer.reset();
    s->events = std::move(s->reading);
    publish();
    if (s->firstReading) {
      s->firstReading = false;
      bool late = false;  // the first reading ended without it, at its bound
      {
        MutexLock lock(mutex);
        late = firstReadingDone;
      }
      if (--readingsPending == 0) endFirstReading();
      if (!late) return;
    }
    // A calendar added later, read again after its factory came back, or read too late
    // for the first reading.
    scheduleChanged();
  }

  // A calendar that cannot be read, or has gone from the registry, is not listed.
  void sourceFailed(Source* s) {
    bool counted = s->firstReading;
    bool wasListed = s->events != nullptr;
    removeSource(s->uid);
    if (counted && --readingsPending == 0) endFirstReading();
    if (wasListed) scheduleChanged();
  }

  // A reading ends when EDS has said nothing for the bound: each step and each batch
  // of objects starts the wait again, so a large calendar may take longer in all.
  void keepReading(Source* s) {
    s->timer = startTimer(kEdsCallBound, sourceReadingBoundPassed, s);
  }

  static gboolean sourceReadingBoundPassed(gpointer data) {
    auto* s = static_cast<Source*>(data);
    s->timer.reset();
    if (s->viewComplete && s->reading) {
      // Only the calendar's own zones did not come: its events are read without them.
      s->core->readingDone(s);
    } else {
      s->core->sourceFailed(s);
    }
    return G_SOURCE_REMOVE;
  }

  static gboolean readingBoundPassed(gpointer data) {
    auto* core = static_cast<Core*>(data);
    core->readingTimer.reset();
    core->endFirstReading();
    return G_SOURCE_REMOVE;
  }

  void endFirstReading() {
    readingTimer.reset();
    publish();
    bool report = false;
    {
      MutexLock lock(mutex);
      if (firstReadingDone) return;
      firstReadingDone = true;
      report = servedIncomplete;
    }
    readingEnded.notifyAll();
    if (report) scheduleChanged();
  }

  void removeSource(const std::string& uid) {
    auto it = sources.find(uid);
    if (it == sources.end()) return;
    Source* s = it->second.get();
    stopReading(s);
    s->source.reset();
    sources.erase(it);
    publish();
  }

  // Stops the source's client and view (and any reading under way); its events stay.
  void stopReading(Source* s) {
    s->timer.reset();
    if (s->cancellable) {
      g_cancellable_cancel(s->cancellable.get());
      s->cancellable.reset();
    }
    if (s->view) {
      // Not e_cal_client_view_stop, which waits for the factory's answer: the view's
      // end tells the factory without waiting.
      for (gulong h : s->viewHandlers) g_signal_handler_disconnect(s->view.get(), h);
      s->view.reset();
    }
    if (s->client) {
      for (gulong h : s->clientHandlers) g_signal_handler_disconnect(s->client.get(), h);
      s->client.reset();
    }
    s->viewHandlers.clear();
    s->clientHandlers.clear();
    s->reading.reset();
    s->zonesPending = 0;
  }

  // -- Changes after the first reading.

  static void backendDied(EClient*, gpointer data) {
    // The factory exited (it does after its idle time) or crashed: a new one is
    // activated by connecting again, and the events are read anew; until then the
    // store keeps what it had.
    auto* s = static_cast<Source*>(data);
    s->core->readAgain(s);
  }

  static void readOnlyChanged(GObject*, GParamSpec*, gpointer data) {
    auto* s = static_cast<Source*>(data);
    if (s->client && s->calendar &&
        s->calendar->allowsContentModifications() == !e_client_is_readonly(E_CLIENT(s->client.get()))) {
      return;
    }
    s->core->readAgain(s);
  }

  void readAgain(Source* s) {
    stopReading(s);
    connect(s);
  }

  // The registry changed: the calendars are its enabled event sources now (disabling an
  // account's collection takes its calendars with it), and one renamed is read again
  // under its new title (its events name their calendar).
  static void registryChanged(ESourceRegistry*, ESource*, gpointer data) { static_cast<Core*>(data)->reconcile(); }

  void reconcile() {
    if (!registry) return;
    std::map<std::string, ESource*> enabled;
    GObjectListPtr list(e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR));
    for (GList* l = list.get(); l; l = l->next) enabled.emplace(text(e_source_get_uid(E_SOURCE(l->data))), E_SOURCE(l->data));
    std::vector<Source*> gone, renamed;
    for (const auto& [uid, s] : sources) {
      auto it = enabled.find(uid);
      if (it == enabled.end()) {
        gone.push_back(s.get());
      } else if (s->events && s->calendar && s->calendar->title() != displayNameOf(it->second)) {
        renamed.push_back(s.get());
      }
    }
    for (Source* s : gone) sourceFailed(s);
    for (Source* s : renamed) readAgain(s);
    for (const auto& [uid, source] : enabled) {
      if (!sources.count(uid)) addSource(source, false);
    }
  }

  static void defaultChanged(GObject*, GParamSpec*, gpointer data) { static_cast<Core*>(data)->publish(); }

  static void busClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
    // The session bus went (the session ends, or it crashed): EDS goes with it.
    auto* core = static_cast<Core*>(data);
    bool listed = false;
    {
      MutexLock lock(core->mutex);
      listed = !core->published.calendars.empty();
    }
    core->shutDown();
    core->endFirstReading();
    if (listed) core->scheduleChanged();
  }

  void eventsChanged(bool byOthers) {
    publish();
    if (byOthers) scheduleChanged();
  }

  // One report for a burst: the quiet period starts again with each change.
  void scheduleChanged() {
    quiet = startTimer(std::chrono::milliseconds(kQuietMilliseconds), quietElapsed, this);
  }

  static gboolean quietElapsed(gpointer data) {
    auto* core = static_cast<Core*>(data);
    core->quiet.reset();
    core->host->changed();
    return G_SOURCE_REMOVE;
  }

  // Hands what the store reads over to the other threads.
  void publish() {
    Snapshot now;
    now.present = registry != nullptr && !closed;
    std::map<std::string, std::pair<GObjectPtr<ECalClient>, bool>> nowClients;
    GObjectPtr<ESource> defaultSource(registry ? e_source_registry_ref_default_calendar(registry.get()) : nullptr);
    std::string defaultUid = defaultSource ? text(e_source_get_uid(defaultSource.get())) : "";
    for (const auto& [uid, s] : sources) {
      if (!s->events) continue;
      now.calendars.push_back({s->events->calendar(), s->events->files()});
      if (uid == defaultUid && s->events->calendar()->allowsContentModifications()) {
        now.defaultCalendar = s->events->calendar();
      }
      if (s->client) {
        nowClients.emplace(uid, std::make_pair(GObjectPtr<ECalClient>(E_CAL_CLIENT(g_object_ref(s->client.get()))),
                                               !s->events->calendar()->allowsContentModifications()));
      }
    }
    std::sort(now.calendars.begin(), now.calendars.end(), [](const Calendar& a, const Calendar& b) {
      if (a.calendar->title() != b.calendar->title()) return a.calendar->title() < b.calendar->title();
      return a.calendar->calendarIdentifier() < b.calendar->calendarIdentifier();
    });
    {
      MutexLock lock(mutex);
      published = std::move(now);
      clients.swap(nowClients);
    }
    // The old clients are let go here, outside the lock.
  }

  // A save of the store's own, taken in at once once made; its view reports it too,
  // silently: the UID is noted before the save, since that report may come before the
  // save's own answer.
  void expectOwnSave(const std::string& uid) { ownSaves.insert(uid); }
  void ownSaveFailed(const std::string& uid) { ownSaves.erase(uid); }
  void takeOwnSave(const std::string& calendarUid, ICalComponent* component) {
    auto it = sources.find(calendarUid);
    if (it == sources.end() || !it->second->events) return;
    const EdsObject object = objectOf(component);
    it->second->events->put(&object, 1);
    if (it->second->reading) it->second->reading->put(&object, 1);
    publish();
  }

  // Lets go of everything EDS; runs on the watching thread.
  void shutDown() {
    closed = true;
    readingTimer.reset();
    std::vector<std::string> uids;
    for (const auto& [uid, s] : sources) uids.push_back(uid);
    for (const auto& uid : uids) {
      Source* s = sources[uid].get();
      stopReading(s);
      s->source.reset();
    }
    sources.clear();
    if (registry) {
      for (gulong h : registryHandlers) g_signal_handler_disconnect(registry.get(), h);
      registryHandlers.clear();
      registry.reset();
    }
    if (bus) {
      g_signal_handler_disconnect(bus.get(), busClosedHandler);
      bus.reset();
    }
    publish();
  }
};

// The reader the library holds: the core, which the GLib callbacks reach through weak
// references, lives while it does.
class Reader final : public EdsReader {
 public:
  explicit Reader(const EdsReaderStart& start) : core_(std::make_shared<Core>()) {
    core_->host = start.host;
    {
      MutexLock lock(core_->mutex);
      core_->servedIncomplete = start.reportFirstReading;
    }
    core_->start(start.firstReadingEnds);
  }

  ~Reader() override {
    core_->shutDown();
    core_->quiet.reset();
    {
      MutexLock lock(core_->mutex);
      core_->firstReadingDone = true;
    }
    core_->readingEnded.notifyAll();
  }

  Snapshot snapshot(bool mayWait) const override {
    MutexLock lock(core_->mutex);
    if (!core_->firstReadingDone) {
      if (mayWait) {
        const auto deadline = std::chrono::steady_clock::now() + kEdsReadingBound;
        while (!core_->firstReadingDone) {
          if (!core_->readingEnded.waitUntil(core_->mutex, deadline)) break;
        }
      }
      if (!core_->firstReadingDone) core_->servedIncomplete = true;
    }
    return core_->published;
  }

  std::optional<Failure> createEvent(const std::string& calendarIdentifier, const std::string& uid,
                                     icalcomponent* event) override {
    GObjectPtr<ICalComponent> wrapped(static_cast<ICalComponent*>(i_cal_object_construct(
        I_CAL_TYPE_COMPONENT, event, reinterpret_cast<GDestroyNotify>(icalcomponent_free), FALSE, nullptr)));
    ICalComponent* component = wrapped.get();
    // The library has waited for the first reading, for the calendar to be known.
    GObjectPtr<ECalClient> owned;
    bool readOnly = false;
    {
      MutexLock lock(core_->mutex);
      if (auto it = core_->clients.find(calendarIdentifier); it != core_->clients.end()) {
        owned.reset(E_CAL_CLIENT(g_object_ref(it->second.first.get())));
        readOnly = it->second.second;
      }
    }
    if (!owned) return Failure{EKErrorNoCalendar, "The calendar is not in Evolution Data Server (any more)."};
    if (readOnly) return Failure{EKErrorCalendarReadOnly, "The calendar is read-only."};
    ECalClient* client = owned.get();
    std::optional<Failure> failure;
    core_->host->runOnWatchingThread([&] { core_->expectOwnSave(uid); });
    bool inTime = runBounded(
        kEdsCallBound,
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
          e_cal_client_create_object(client, component, E_CAL_OPERATION_FLAG_NONE, cancellable, done, data);
        },
        [&](GObject*, GAsyncResult* result) {
          GCharPtr created;  // the UID given: EDS keeps it
          GErrorPtr error;
          if (!e_cal_client_create_object_finish(client, result, outParam(created), outParam(error))) {
            failure = Failure{EKErrorCalendarNotWritten,
                              "Evolution Data Server did not create the event: " +
                                  std::string(error ? error->message : "unknown error")};
          }
        });
    if (!inTime && !failure) {
      failure = Failure{EKErrorCalendarNotWritten, "Evolution Data Server did not answer within " +
                                                       std::to_string(kEdsCallBound.count() / 1000) + " seconds."};
    }
    core_->host->runOnWatchingThread([&] {
      if (failure) {
        core_->ownSaveFailed(uid);
      } else {
        core_->takeOwnSave(calendarIdentifier, component);
      }
    });
    return failure;
  }

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace
}  // namespace zrkeel::platform::eventkit

ZRKEEL_DEFINE_MODULE_BUILD();

ZR_MODULE_ENTRY zrkeel::platform::eventkit::EdsReader* zrkeel_eds_open_reader(
    const zrkeel::platform::eventkit::EdsReaderStart& start) {
  try {
    return new zrkeel::platform::eventkit::Reader(start);
  } catch (...) {
    return nullptr;
  }
}

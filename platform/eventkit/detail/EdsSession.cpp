#include "platform/eventkit/detail/EdsSession.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::eventkit {
namespace {

constexpr const char* kRegistryNamePrefix = "org.gnome.evolution.dataserver.Sources";

// One check under way. Each callback GLib has yet to make holds a reference, so the
// check outlives a timeout that answered before the bus did.
struct Check {
  std::function<void(bool)> done;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  GObjectPtr<GDBusConnection> bus;
  GAttachedSourcePtr timer;
  int references = 1;
  int listsPending = 0;
  bool answered = false;

  void answer(bool present) {
    if (answered) return;
    answered = true;
    g_cancellable_cancel(cancellable.get());
    timer.reset();
    auto callback = std::move(done);
    release();  // the reference of the answer not yet given
    if (callback) callback(present);
  }
  void hold() { ++references; }
  void release() {
    if (--references > 0) return;
    if (bus) g_dbus_connection_close(bus.get(), nullptr, nullptr, nullptr);
    delete this;
  }
};

bool listsRegistry(GVariant* reply) {
  bool found = false;
  GVariantIter* iter = nullptr;  // through varargs: no owner can be handed over
  g_variant_get(reply, "(as)", &iter);
  GVariantIterPtr names(iter);
  const char* name = nullptr;
  while (!found && g_variant_iter_next(names.get(), "&s", &name)) found = g_str_has_prefix(name, kRegistryNamePrefix);
  return found;
}

void listed(GObject* source, GAsyncResult* result, gpointer data) {
  auto* check = static_cast<Check*>(data);
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  bool found = reply && listsRegistry(reply.get());
  if (found) {
    check->answer(true);
  } else if (--check->listsPending == 0) {
    check->answer(false);
  }
  check->release();
}

void connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* check = static_cast<Check*>(data);
  GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, nullptr);
  if (bus) {
    // Unless told otherwise GDBus ends the process when the bus goes.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    check->bus.reset(bus);
  }
  if (!bus || check->answered) {
    check->answer(false);
    check->release();
    return;
  }
  for (const char* method : {"ListNames", "ListActivatableNames"}) {
    ++check->listsPending;
    check->hold();
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                           nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                           check->cancellable.get(), listed, check);
  }
  check->release();
}

}  // namespace

std::optional<std::string> sessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
  // The address's value is escaped as D-Bus addresses are.
  GCharPtr escaped(g_dbus_address_escape_value(socket.c_str()));
  return std::string("unix:path=") + escaped.get();
}

void checkSessionForEds(std::chrono::milliseconds bound, std::function<void(bool)> done) {
  auto* check = new Check();
  check->done = std::move(done);
  std::optional<std::string> address = sessionBusAddress();
  if (!address) {
    check->answer(false);
    return;
  }
  check->timer.reset(g_timeout_source_new(static_cast<guint>(bound.count())));
  g_source_set_callback(
      check->timer.get(),
      [](gpointer data) -> gboolean {
        static_cast<Check*>(data)->answer(false);
        return G_SOURCE_REMOVE;
      },
      check, nullptr);
  g_source_attach(check->timer.get(), g_main_context_get_thread_default());
  // The connection's greeting to the bus cannot be cancelled: a bus that never answers
  // keeps this callback waiting for GDBus's own timeout, long after the answer.
  check->hold();
  g_dbus_connection_new_for_address(address->c_str(),
                                    static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                    nullptr, check->cancellable.get(), connected, check);
}

}  // namespace zrkeel::platform::eventkit

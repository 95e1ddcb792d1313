/*
 * Puts the wlr and ext protocols behind two structs with the same member names, so that
 * DataDevice<P> is written once and the protocol is chosen at compile time. openDataControlSession
 * fills a DataControlSession, whose ext flag tells the caller which struct to instantiate with.
 * Constructing a DataDevice binds the globals and attaches the listener, but offers and the
 * selection arrive only as the connection dispatches events, so a reader needs a roundtrip before
 * asking for the selection. An offer is announced first, then lists its types, and is then named
 * as the selection.
 */
#pragma once

// The data-control objects that a clipboard reader and the clipboard's owner program
// both use: the two protocols' names behind one table each, the first seat's data
// device with the selection's offer, and the connection they live on. Only platform/
// sources include this header.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/DataControlClipboard.h"
#include "platform/detail/wayland/Registry.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#if ZRKEEL_HAVE_EXT_DATA_CONTROL
#include "ext-data-control-v1-client-protocol.h"
#endif

namespace zrkeel::platform::wayland {

// The two data-control protocols differ only in their names; one implementation
// serves both through these tables.
struct WlrDataControl {
  using Manager = zwlr_data_control_manager_v1;
  using Device = zwlr_data_control_device_v1;
  using Source = zwlr_data_control_source_v1;
  using Offer = zwlr_data_control_offer_v1;
  using DeviceListener = zwlr_data_control_device_v1_listener;
  using SourceListener = zwlr_data_control_source_v1_listener;
  using OfferListener = zwlr_data_control_offer_v1_listener;
  static constexpr const wl_interface* managerInterface = &zwlr_data_control_manager_v1_interface;
  // The version passed to bind. Version 2 of the wlr protocol added the primary selection event,
  // which is why the shared device listener has a fourth handler.
  static constexpr std::uint32_t version = 2;
  static Device* getDevice(Manager* m, wl_seat* seat) { return zwlr_data_control_manager_v1_get_data_device(m, seat); }
  static Source* createSource(Manager* m) { return zwlr_data_control_manager_v1_create_data_source(m); }
  static void destroy(Manager* m) { zwlr_data_control_manager_v1_destroy(m); }
  static void destroy(Device* d) { zwlr_data_control_device_v1_destroy(d); }
  static void destroy(Source* s) { zwlr_data_control_source_v1_destroy(s); }
  static void destroy(Offer* o) { zwlr_data_control_offer_v1_destroy(o); }
  static void listen(Device* d, const DeviceListener* l, void* data) { zwlr_data_control_device_v1_add_listener(d, l, data); }
  static void listen(Source* s, const SourceListener* l, void* data) { zwlr_data_control_source_v1_add_listener(s, l, data); }
  static void listen(Offer* o, const OfferListener* l, void* data) { zwlr_data_control_offer_v1_add_listener(o, l, data); }
  static void offer(Source* s, const char* type) { zwlr_data_control_source_v1_offer(s, type); }
  static void setSelection(Device* d, Source* s) { zwlr_data_control_device_v1_set_selection(d, s); }
  static void receive(Offer* o, const char* type, int fd) { zwlr_data_control_offer_v1_receive(o, type, fd); }
};

#if ZRKEEL_HAVE_EXT_DATA_CONTROL
// Has to keep the same member names and signatures as WlrDataControl, since DataDevice and the
// owner use either one through P. A member added to one struct and used there is needed in the
// other as well.
struct ExtDataControl {
  using Manager = ext_data_control_manager_v1;
  using Device = ext_data_control_device_v1;
  using Source = ext_data_control_source_v1;
  using Offer = ext_data_control_offer_v1;
  using DeviceListener = ext_data_control_device_v1_listener;
  using SourceListener = ext_data_control_source_v1_listener;
  using OfferListener = ext_data_control_offer_v1_listener;
  static constexpr const wl_interface* managerInterface = &ext_data_control_manager_v1_interface;
  static constexpr std::uint32_t version = 1;
  static Device* getDevice(Manager* m, wl_seat* seat) { return ext_data_control_manager_v1_get_data_device(m, seat); }
  static Source* createSource(Manager* m) { return ext_data_control_manager_v1_create_data_source(m); }
  static void destroy(Manager* m) { ext_data_control_manager_v1_destroy(m); }
  static void destroy(Device* d) { ext_data_control_device_v1_destroy(d); }
  static void destroy(Source* s) { ext_data_control_source_v1_destroy(s); }
  static void destroy(Offer* o) { ext_data_control_offer_v1_destroy(o); }
  static void listen(Device* d, const DeviceListener* l, void* data) { ext_data_control_device_v1_add_listener(d, l, data); }
  static void listen(Source* s, const SourceListener* l, void* data) { ext_data_control_source_v1_add_listener(s, l, data); }
  static void listen(Offer* o, const OfferListener* l, void* data) { ext_data_control_offer_v1_add_listener(o, l, data); }
  static void offer(Source* s, const char* type) { ext_data_control_source_v1_offer(s, type); }
  static void setSelection(Device* d, Source* s) { ext_data_control_device_v1_set_selection(d, s); }
  static void receive(Offer* o, const char* type, int fd) { ext_data_control_offer_v1_receive(o, type, fd); }
};
#endif

// The data-control objects of one connection: the manager, the first seat and its
// device, with the selection's offer as the device announces it.
template <typename P>
class DataDevice {
 public:
  // Both globals must come from this registry, and the manager global must belong to protocol P:
  // pairing an ext global with WlrDataControl would bind it under the wrong interface. Nothing is
  // dispatched here, so the selection is still null when the constructor returns.
  DataDevice(const Registry& registry, const Global& manager, const Global& seat) {
    manager_ = registry.bind<typename P::Manager>(manager, P::managerInterface, P::version);
    seat_ = registry.bind<wl_seat>(seat, &wl_seat_interface, 1);
    device_ = P::getDevice(manager_, seat_);
    P::listen(device_, &deviceListener, this);
  }
  // Offers go first and the manager last, the reverse of how they came about. The device may
  // already be null, because onFinished destroys it as soon as the compositor ends it. The
  // connection must still be open at this point, as destroying these objects queues requests on
  // it.
  ~DataDevice() {
    for (auto& [offer, types] : offers_) P::destroy(offer);
    if (device_) P::destroy(device_);
    wl_seat_destroy(seat_);
    P::destroy(manager_);
  }
  // The listeners hold this object's address as their user data, so a copy would leave events
  // going to the original while two destructors destroyed the same proxies.
  DataDevice(const DataDevice&) = delete;
  DataDevice& operator=(const DataDevice&) = delete;

  typename P::Manager* manager() const { return manager_; }
  // Null once finished() is true, so check that before sending a request through the device after
  // events have been dispatched.
  typename P::Device* device() const { return device_; }
  bool finished() const { return finished_; }

  // The first text type the selection offers, or null (no selection, or no text).
  const char* selectionTextType() const {
    if (!selection_) return nullptr;
    auto found = offers_.find(selection_);
    if (found == offers_.end()) return nullptr;
    // The order of kClipboardTextTypes decides, not the order in which the offer listed its types.
    // If the table held A then B and the offer listed B then A, the result would be A. The pointer
    // returned is the table's own, not one into the stored strings.
    for (const char* type : kClipboardTextTypes) {
      if (std::find(found->second.begin(), found->second.end(), type) != found->second.end()) return type;
    }
    return nullptr;
  }
  typename P::Offer* selection() const { return selection_; }

 private:
  static void onDataOffer(void* data, typename P::Device*, typename P::Offer* offer) {
    auto* self = static_cast<DataDevice*>(data);
    // The subscript alone creates an entry with an empty type list, so that an offer which never
    // names a type is still known and gets destroyed.
    self->offers_[offer];
    // Attached inside the announcing event, because the offer's type events come right behind it
    // and would be lost without a listener.
    P::listen(offer, &offerListener, self);
  }
  // A null offer means that the selection is empty; selectionTextType then returns null.
  static void onSelection(void* data, typename P::Device*, typename P::Offer* offer) {
    static_cast<DataDevice*>(data)->selection_ = offer;
  }
  static void onFinished(void* data, typename P::Device*) {
    auto* self = static_cast<DataDevice*>(data);
    self->finished_ = true;
    // The device is of no further use after this event. Clearing the pointer keeps the destructor
    // from destroying it a second time.
    P::destroy(self->device_);
    self->device_ = nullptr;
  }
  // Does nothing with the event, but the slot must be filled: libwayland aborts when an event
  // arrives for a null handler.
  static void onPrimarySelection(void*, typename P::Device*, typename P::Offer*) {}
  static void onOffer(void* data, typename P::Offer* offer, const char* type) {
    static_cast<DataDevice*>(data)->offers_[offer].emplace_back(type ? type : "");
  }
  // Handlers are matched to events by position, so they must stay in the protocol's event order.
  static constexpr typename P::DeviceListener deviceListener{&onDataOffer, &onSelection, &onFinished,
                                                              &onPrimarySelection};
  static constexpr typename P::OfferListener offerListener{&onOffer};

  typename P::Manager* manager_ = nullptr;
  wl_seat* seat_ = nullptr;
  typename P::Device* device_ = nullptr;
  std::map<typename P::Offer*, std::vector<std::string>> offers_;
  // Borrowed: the offer is destroyed through its key in offers_, not through this pointer.
  typename P::Offer* selection_ = nullptr;
  bool finished_ = false;
};

// A connection with its globals, and which data-control protocol they hold.
struct DataControlSession {
  // Declared before the registry so that it is destroyed after it.
  std::unique_ptr<Connection> connection;
  std::unique_ptr<Registry> registry;
  // This and the seat are null until found. DataDevice takes both by reference, so dereference
  // them only after openDataControlSession has returned served.
  const Global* manager = nullptr;
  const Global* seat = nullptr;
  // Says which protocol the manager global belongs to, and so whether ExtDataControl or
  // WlrDataControl has to be used with it.
  bool ext = false;
};

// Connects (to WAYLAND_DISPLAY's socket alone when displaySocketOnly) and lists the
// globals, both by the deadline; served when a data-control protocol and a seat are
// there.
ClipboardReach openDataControlSession(DataControlSession& s, bool displaySocketOnly, Clock::time_point deadline);

}  // namespace zrkeel::platform::wayland

#include "platform/detail/wayland/DataControlClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "platform/detail/DetachedOwner.h"
#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/Registry.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#if ZRKEEL_HAVE_EXT_DATA_CONTROL
#include "ext-data-control-v1-client-protocol.h"
#endif

namespace zrkeel::platform::wayland {
namespace {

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

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// The data-control objects of one connection: the manager, the first seat and its
// device, with the selection's offer as the device announces it.
template <typename P>
class DataDevice {
 public:
  DataDevice(const Registry& registry, const Global& manager, const Global& seat) {
    manager_ = registry.bind<typename P::Manager>(manager, P::managerInterface, P::version);
    seat_ = registry.bind<wl_seat>(seat, &wl_seat_interface, 1);
    device_ = P::getDevice(manager_, seat_);
    P::listen(device_, &deviceListener, this);
  }
  ~DataDevice() {
    for (auto& [offer, types] : offers_) P::destroy(offer);
    if (device_) P::destroy(device_);
    wl_seat_destroy(seat_);
    P::destroy(manager_);
  }
  DataDevice(const DataDevice&) = delete;
  DataDevice& operator=(const DataDevice&) = delete;

  typename P::Manager* manager() const { return manager_; }
  typename P::Device* device() const { return device_; }
  bool finished() const { return finished_; }

  // The first text type the selection offers, or null (no selection, or no text).
  const char* selectionTextType() const {
    if (!selection_) return nullptr;
    auto found = offers_.find(selection_);
    if (found == offers_.end()) return nullptr;
    for (const char* type : kClipboardTextTypes) {
      if (std::find(found->second.begin(), found->second.end(), type) != found->second.end()) return type;
    }
    return nullptr;
  }
  typename P::Offer* selection() const { return selection_; }

 private:
  static void onDataOffer(void* data, typename P::Device*, typename P::Offer* offer) {
    auto* self = static_cast<DataDevice*>(data);
    self->offers_[offer];
    P::listen(offer, &offerListener, self);
  }
  static void onSelection(void* data, typename P::Device*, typename P::Offer* offer) {
    static_cast<DataDevice*>(data)->selection_ = offer;
  }
  static void onFinished(void* data, typename P::Device*) {
    auto* self = static_cast<DataDevice*>(data);
    self->finished_ = true;
    P::destroy(self->device_);
    self->device_ = nullptr;
  }
  static void onPrimarySelection(void*, typename P::Device*, typename P::Offer*) {}
  static void onOffer(void* data, typename P::Offer* offer, const char* type) {
    static_cast<DataDevice*>(data)->offers_[offer].emplace_back(type ? type : "");
  }
  static constexpr typename P::DeviceListener deviceListener{&onDataOffer, &onSelection, &onFinished,
                                                              &onPrimarySelection};
  static constexpr typename P::OfferListener offerListener{&onOffer};

  typename P::Manager* manager_ = nullptr;
  wl_seat* seat_ = nullptr;
  typename P::Device* device_ = nullptr;
  std::map<typename P::Offer*, std::vector<std::string>> offers_;
  typename P::Offer* selection_ = nullptr;
  bool finished_ = false;
};

// A connection with its globals, and which data-control protocol they hold.
struct Session {
  std::unique_ptr<Connection> connection;
  std::unique_ptr<Registry> registry;
  const Global* manager = nullptr;
  const Global* seat = nullptr;
  bool ext = false;
};

ClipboardReach openSession(Session& s, bool displaySocketOnly, Clock::time_point deadline) {
  s.connection = displaySocketOnly ? Connection::openDisplaySocket(deadline) : Connection::open(deadline);
  if (!s.connection) return ClipboardReach::noCompositor;
  s.registry = Registry::list(*s.connection, deadline);
  if (!s.registry) return ClipboardReach::noCompositor;
  s.seat = s.registry->find(wl_seat_interface.name);
#if ZRKEEL_HAVE_EXT_DATA_CONTROL
  s.manager = s.registry->find(ext_data_control_manager_v1_interface.name);
  s.ext = s.manager != nullptr;
#endif
  if (!s.manager) s.manager = s.registry->find(zwlr_data_control_manager_v1_interface.name);
  return s.manager && s.seat ? ClipboardReach::served : ClipboardReach::noProtocol;
}

// The pipe's size: the owner writes a block at a time.
constexpr std::size_t kReceiveBlockBytes = 1 << 20;

// Reads what the selection's owner writes for the type, up to the size limit.
template <typename P>
std::optional<std::string> receiveText(Connection& connection, DataDevice<P>& device, const char* type,
                                       Clock::time_point deadline) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  Descriptor readEnd(ends[0]);
  // Only this end waits without blocking: the owner may write as it likes. A larger
  // pipe lets the owner write large texts in fewer turns.
  fcntl(readEnd.fd, F_SETFL, O_NONBLOCK);
  fcntl(readEnd.fd, F_SETPIPE_SZ, static_cast<int>(kReceiveBlockBytes));
  {
    // The request carries a copy of the write end; ours closes so that the owner's
    // closing ends the transfer.
    Descriptor writeEnd(ends[1]);
    P::receive(device.selection(), type, writeEnd.fd);
  }
  // Read into blocks that are never cleared, and make the text once its size is known:
  // every page is written once by the read and once by the copy, where a text grown by
  // doubling clears and copies twice its size again, in pages new to the process.
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t used = 0;  // in all blocks; each but the last is full
  for (;;) {
    // The request goes out with the first wait; the events that come meanwhile are
    // dispatched (nothing the transfer needs).
    pollfd p{readEnd.fd, POLLIN, 0};
    if (!connection.pollOnce({&p, 1}, std::chrono::milliseconds(millisecondsUntil(deadline)))) return std::nullopt;
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      for (;;) {
        if (used == blocks.size() * kReceiveBlockBytes) {
          blocks.push_back(std::make_unique_for_overwrite<char[]>(kReceiveBlockBytes));
        }
        const std::size_t inBlock = used % kReceiveBlockBytes;
        ssize_t n = read(readEnd.fd, blocks.back().get() + inBlock, kReceiveBlockBytes - inBlock);
        if (n > 0) {
          used += static_cast<std::size_t>(n);
          if (used > kClipboardSizeLimit) return std::nullopt;
          continue;
        }
        if (n == 0) {
          std::string text;
          text.reserve(used);
          for (std::size_t i = 0; i < blocks.size(); ++i) {
            text.append(blocks[i].get(), std::min(kReceiveBlockBytes, used - i * kReceiveBlockBytes));
          }
          return text;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) break;
        return std::nullopt;
      }
    }
    if (Clock::now() >= deadline) return std::nullopt;
  }
}

template <typename P>
ClipboardText readWith(Session& s, Clock::time_point deadline, bool wantText) {
  DataDevice<P> device(*s.registry, *s.manager, *s.seat);
  // The device announces the current selection as soon as it is made.
  if (!s.connection->roundtrip(deadline)) return {ClipboardReach::noCompositor, std::nullopt};
  const char* type = device.selectionTextType();
  if (!type) return {ClipboardReach::served, std::nullopt};
  if (!wantText) return {ClipboardReach::served, std::string()};
  return {ClipboardReach::served, receiveText(*s.connection, device, type, deadline)};
}

ClipboardText readIn(Session& s, Clock::time_point deadline, bool wantText) {
#if ZRKEEL_HAVE_EXT_DATA_CONTROL
  if (s.ext) return readWith<ExtDataControl>(s, deadline, wantText);
#endif
  return readWith<WlrDataControl>(s, deadline, wantText);
}

ClipboardText read(bool wantText) {
  auto deadline = Clock::now() + kClipboardReadTimeout;
  Session s;
  if (ClipboardReach reach = openSession(s, false, deadline); reach != ClipboardReach::served) return {reach, std::nullopt};
  return readIn(s, deadline, wantText);
}

// The selection as a pasteboard store, over the session it was made with; each of its
// reads ends by the deadline set when it connected.
class DataControlStore final : public NSPasteboardStore {
 public:
  DataControlStore(std::unique_ptr<Session> session, Clock::time_point deadline)
      : session_(std::move(session)), deadline_(deadline) {}

  void clear() override {}

  bool setText(const std::string& utf8) override {
    session_.reset();  // the owner process opens its own
    return publishClipboardText(utf8) == ClipboardReach::served;
  }

  bool holdsText() override { return session_ && readIn(*session_, deadline_, false).text.has_value(); }

  std::optional<std::string> text() override {
    if (!session_) return std::nullopt;
    return readIn(*session_, deadline_, true).text;
  }

 private:
  std::unique_ptr<Session> session_;
  Clock::time_point deadline_;
};

// ---- The owner process ----

struct Transfer {
  int fd;
  std::size_t offset = 0;
  Clock::time_point lastActivity;
};

template <typename P>
class Owner {
 public:
  Owner(Session& s, std::string utf8) : s_(s), device_(*s.registry, *s.manager, *s.seat), text_(std::move(utf8)) {}
  ~Owner() {
    for (const Transfer& t : transfers_) close(t.fd);
    if (source_) P::destroy(source_);
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  // Offers the text types and takes the selection; true once the compositor has
  // handled it and not handed the selection on at once.
  bool takeSelection() {
    source_ = P::createSource(device_.manager());
    P::listen(source_, &sourceListener, this);
    for (const char* type : kClipboardTextTypes) P::offer(source_, type);
    P::setSelection(device_.device(), source_);
    return s_.connection->roundtrip(answerDeadline()) && !cancelled_ && !device_.finished();
  }

  // Serves until another client owns the selection and the transfers are done, or the
  // compositor goes away.
  void serve() {
    while (!(cancelled_ && transfers_.empty()) && !device_.finished()) {
      std::vector<pollfd> fds;
      for (const Transfer& t : transfers_) fds.push_back({t.fd, POLLOUT, 0});
      if (!s_.connection->pollOnce(fds, std::chrono::seconds(1))) return;
      auto now = Clock::now();
      auto t = transfers_.begin();
      for (std::size_t i = 0; i < fds.size() && t != transfers_.end(); ++i) {
        bool done = false;
        if (fds[i].revents & (POLLOUT | POLLERR | POLLHUP)) done = write(*t, now);
        if (!done && now - t->lastActivity > kClipboardTransferTimeout) done = true;  // a reader that stopped
        if (done) {
          close(t->fd);
          t = transfers_.erase(t);
        } else {
          ++t;
        }
      }
    }
  }

 private:
  // Writes what the pipe takes; true when the transfer is over (all written, or the
  // reader has gone).
  bool write(Transfer& t, Clock::time_point now) {
    while (t.offset < text_.size()) {
      ssize_t n = ::write(t.fd, text_.data() + t.offset, text_.size() - t.offset);
      if (n > 0) {
        t.offset += static_cast<std::size_t>(n);
        t.lastActivity = now;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return !(n < 0 && errno == EAGAIN);
    }
    return true;
  }

  static void onSend(void* data, typename P::Source*, const char*, std::int32_t fd) {
    auto* self = static_cast<Owner*>(data);
    // New readers are served until the selection is gone, whatever type they ask for:
    // every type is the same text.
    if (self->cancelled_) {
      close(fd);
      return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    self->transfers_.push_back({fd, 0, Clock::now()});
  }
  static void onCancelled(void* data, typename P::Source*) { static_cast<Owner*>(data)->cancelled_ = true; }
  static constexpr typename P::SourceListener sourceListener{&onSend, &onCancelled};

  Session& s_;
  DataDevice<P> device_;
  std::string text_;
  typename P::Source* source_ = nullptr;
  bool cancelled_ = false;
  std::list<Transfer> transfers_;
};

// Outcomes the owner process reports to the application.
constexpr char kServing = 's', kNoProtocol = 'p', kNoCompositor = 'c';

template <typename P>
void ownWith(Session& s, const std::string& utf8, const OwnerReport& report) {
  Owner<P> owner(s, utf8);
  if (!owner.takeSelection()) {
    report(kNoCompositor);
    return;
  }
  report(kServing);
  owner.serve();
}

void runOwner(const std::string& utf8, const OwnerReport& report) {
  Session s;
  ClipboardReach reach = openSession(s, true, answerDeadline());
  if (reach != ClipboardReach::served) {
    report(reach == ClipboardReach::noProtocol ? kNoProtocol : kNoCompositor);
    return;
  }
#if ZRKEEL_HAVE_EXT_DATA_CONTROL
  if (s.ext) return ownWith<ExtDataControl>(s, utf8, report);
#endif
  ownWith<WlrDataControl>(s, utf8, report);
}

}  // namespace

ClipboardText readClipboardText() { return read(true); }

ClipboardOffer clipboardOffersText() {
  ClipboardText answer = read(false);
  return {answer.reach, answer.text.has_value()};
}

ClipboardReach publishClipboardText(const std::string& utf8) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) return ClipboardReach::noCompositor;
  // Connecting and taking the selection are two bounded exchanges.
  auto outcome = startDetachedOwner([&utf8](const OwnerReport& report) { runOwner(utf8, report); },
                                    3 * kAnswerTimeout);
  if (outcome == kServing) return ClipboardReach::served;
  if (outcome == kNoProtocol) return ClipboardReach::noProtocol;
  return ClipboardReach::noCompositor;
}

std::unique_ptr<NSPasteboardStore> connectClipboardStore() {
  auto deadline = Clock::now() + kClipboardReadTimeout;
  auto session = std::make_unique<Session>();
  if (openSession(*session, false, deadline) != ClipboardReach::served) return nullptr;
  return std::make_unique<DataControlStore>(std::move(session), deadline);
}

std::optional<DataControlGlobal> dataControlGlobal(const Registry& registry) {
  if (!registry.find(wl_seat_interface.name)) return std::nullopt;
#if ZRKEEL_HAVE_EXT_DATA_CONTROL
  if (const Global* g = registry.find(ext_data_control_manager_v1_interface.name)) return DataControlGlobal{g->interface, g->version};
#endif
  if (const Global* g = registry.find(zwlr_data_control_manager_v1_interface.name)) return DataControlGlobal{g->interface, g->version};
  return std::nullopt;
}

}  // namespace zrkeel::platform::wayland

#include "platform/detail/wayland/DataControlClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/detail/DetachedOwner.h"
#include "platform/detail/DisplayServiceReport.h"
#include "platform/detail/wayland/DataControlDevice.h"
#include "platform/detail/wayland/DataControlOwner.h"

namespace zrkeel::platform::wayland {
namespace {

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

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
ClipboardText readWith(DataControlSession& s, Clock::time_point deadline, bool wantText) {
  DataDevice<P> device(*s.registry, *s.manager, *s.seat);
  // The device announces the current selection as soon as it is made.
  if (!s.connection->roundtrip(deadline)) return {ClipboardReach::noCompositor, std::nullopt};
  const char* type = device.selectionTextType();
  if (!type) return {ClipboardReach::served, std::nullopt};
  if (!wantText) return {ClipboardReach::served, std::string()};
  return {ClipboardReach::served, receiveText(*s.connection, device, type, deadline)};
}

ClipboardText readIn(DataControlSession& s, Clock::time_point deadline, bool wantText) {
#if ZRKEEL_HAVE_EXT_DATA_CONTROL
  if (s.ext) return readWith<ExtDataControl>(s, deadline, wantText);
#endif
  return readWith<WlrDataControl>(s, deadline, wantText);
}

ClipboardText read(bool wantText) {
  auto deadline = Clock::now() + kClipboardReadTimeout;
  DataControlSession s;
  if (ClipboardReach reach = openDataControlSession(s, false, deadline); reach != ClipboardReach::served) return {reach, std::nullopt};
  return readIn(s, deadline, wantText);
}

void reportPasteboard(DisplayServiceOutcome outcome, std::string message) {
  reportDisplayService(DisplayService::pasteboard, outcome, std::move(message));
}

// The selection as a pasteboard store, over the session it was made with; each of its
// reads ends by the deadline set when it connected.
class DataControlStore final : public NSPasteboardStore {
 public:
  DataControlStore(std::unique_ptr<DataControlSession> session, Clock::time_point deadline)
      : session_(std::move(session)), deadline_(deadline) {}

  void clear() override {}

  bool setText(const std::string& utf8) override {
    session_.reset();  // the owner program opens its own
    std::string failure;
    switch (publishClipboardText(utf8, &failure)) {
      case ClipboardReach::served: return true;
      case ClipboardReach::noOwner: reportPasteboard(DisplayServiceOutcome::notTaken, std::move(failure)); break;
      case ClipboardReach::noProtocol:
        reportPasteboard(DisplayServiceOutcome::notTaken, "the compositor (" + compositorName() +
                                                              ") offers no data-control protocol to the clipboard's owner");
        break;
      case ClipboardReach::noCompositor:
        reportPasteboard(DisplayServiceOutcome::unreachable,
                         "the clipboard's owner could not reach the compositor (" + compositorName() + ")");
        break;
    }
    return false;
  }

  bool holdsText() override { return session_ && readIn(*session_, deadline_, false).text.has_value(); }

  std::optional<std::string> text() override {
    if (!session_) return std::nullopt;
    return readIn(*session_, deadline_, true).text;
  }

 private:
  std::unique_ptr<DataControlSession> session_;
  Clock::time_point deadline_;
};

}  // namespace

ClipboardText readClipboardText() { return read(true); }

ClipboardOffer clipboardOffersText() {
  ClipboardText answer = read(false);
  return {answer.reach, answer.text.has_value()};
}

ClipboardReach publishClipboardText(const std::string& utf8, std::string* failure) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) return ClipboardReach::noCompositor;
  OwnerStart owner = startDetachedOwner(kWaylandOwner, utf8, kOwnerReportTimeout);
  if (owner.report == kOwnerServing) return ClipboardReach::served;
  if (owner.report == kOwnerNoProtocol) return ClipboardReach::noProtocol;
  if (owner.report == kOwnerNoCompositor) return ClipboardReach::noCompositor;
  if (failure) *failure = owner.report ? "the clipboard's owner program answered what it should not" : owner.failure;
  return ClipboardReach::noOwner;
}

std::unique_ptr<NSPasteboardStore> connectClipboardStore() {
  auto deadline = Clock::now() + kClipboardReadTimeout;
  auto session = std::make_unique<DataControlSession>();
  if (openDataControlSession(*session, false, deadline) != ClipboardReach::served) return nullptr;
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

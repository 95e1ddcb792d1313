#include "platform/detail/wayland/DataControlOwner.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <string_view>
#include <vector>

#include "platform/detail/wayland/DataControlDevice.h"

namespace zrkeel::platform::wayland {
namespace {

struct Transfer {
  int fd;
  std::size_t offset = 0;
  Clock::time_point lastActivity;
};

template <typename P>
class Owner {
 public:
  // The text stays the caller's, and must outlive the owner.
  Owner(DataControlSession& s, std::string_view utf8) : s_(s), device_(*s.registry, *s.manager, *s.seat), text_(utf8) {}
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

  DataControlSession& s_;
  DataDevice<P> device_;
  std::string_view text_;
  typename P::Source* source_ = nullptr;
  bool cancelled_ = false;
  std::list<Transfer> transfers_;
};

template <typename P>
void ownWith(DataControlSession& s, std::string_view utf8, const OwnerReport& report) {
  Owner<P> owner(s, utf8);
  if (!owner.takeSelection()) {
    report(kOwnerNoCompositor);
    return;
  }
  if (report(kOwnerServing)) owner.serve();
}

}  // namespace

void serveClipboardText(std::string_view utf8, const OwnerReport& report) {
  DataControlSession s;
  ClipboardReach reach = openDataControlSession(s, true, answerDeadline());
  if (reach != ClipboardReach::served) {
    report(reach == ClipboardReach::noProtocol ? kOwnerNoProtocol : kOwnerNoCompositor);
    return;
  }
#if ZRKEEL_HAVE_EXT_DATA_CONTROL
  if (s.ext) return ownWith<ExtDataControl>(s, utf8, report);
#endif
  ownWith<WlrDataControl>(s, utf8, report);
}

}  // namespace zrkeel::platform::wayland

/*
 * Forks a child that takes the CLIPBOARD selection on its own X connection and reports with one
 * byte through a pipe whether it got it. The constructor waits for that byte, so owning() is
 * settled once the object exists. The child then answers from its event loop: a request for
 * UTF8_STRING starts an INCR transfer, and each time the reader deletes the property another chunk
 * is written. The loop ends by itself only when the connection is lost; otherwise the destructor
 * kills the child.
 */
#include "tests/support/HostileClipboardOwner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace zrkeel::testing {
namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// The child's whole life: own the selection, report, then serve badly until killed.
[[noreturn]] void serve(const std::string& display, IncrBehaviour behaviour, std::uint32_t announced, int report) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  char owning = '0';
  if (xcb_connection_has_error(c)) {
    ssize_t written = write(report, &owning, 1);
    (void)written;
    // _exit rather than exit, so that handlers and buffers copied from the test process by fork
    // are not run or flushed here.
    _exit(1);
  }
  xcb_atom_t clipboard = intern(c, "CLIPBOARD"), targets = intern(c, "TARGETS"), utf8 = intern(c, "UTF8_STRING"),
             incr = intern(c, "INCR");
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
  // Setting the owner has no reply, so asking back both confirms it and makes sure the server has
  // handled the requests above before the report.
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
  owning = owner && owner->owner == window ? '1' : '0';
  std::free(owner);
  ssize_t written = write(report, &owning, 1);
  (void)written;
  close(report);

  const std::vector<char> chunk(256 * 1024, 'x');
  for (;;) {
    xcb_generic_event_t* event = xcb_wait_for_event(c);
    if (!event) _exit(0);
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_SELECTION_REQUEST) {
      auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
      xcb_atom_t property = request->property;
      if (request->target == targets) {
        const xcb_atom_t offered[] = {targets, utf8};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
      } else if (request->target == utf8) {
        std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Property changes in the reader's window are reported only to clients that select for
        // them; without this no deletion would be seen and no chunk would follow.
        xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, incr, 32, 1, &announced);
      } else {
        // A notify with property None tells the requestor that the target is refused.
        property = XCB_ATOM_NONE;
      }
      xcb_selection_notify_event_t notify{};
      notify.response_type = XCB_SELECTION_NOTIFY;
      notify.time = request->time;
      notify.requestor = request->requestor;
      notify.selection = request->selection;
      notify.target = request->target;
      notify.property = property;
      xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    } else if (type == XCB_PROPERTY_NOTIFY) {
      auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
      // Writing a chunk raises this event too, with the state for a new value. The first deletion
      // is that of the INCR announcement, and it brings the first chunk.
      if (change->state == XCB_PROPERTY_DELETE) {
        // The reader took the last chunk: another, never the empty one.
        if (behaviour == IncrBehaviour::trickle) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, change->window, change->atom, utf8, 8, 1, "x");
        } else {
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, change->window, change->atom, utf8, 8,
                              static_cast<std::uint32_t>(chunk.size()), chunk.data());
        }
      }
    }
    std::free(event);
    xcb_flush(c);
  }
}

}  // namespace

HostileClipboardOwner::HostileClipboardOwner(const std::string& display, IncrBehaviour behaviour,
                                             std::uint32_t announcedSize) {
  int report[2];
  if (pipe(report) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    serve(display, behaviour, announcedSize, report[1]);
  }
  // With the parent's copy of the write end closed, a child that dies early gives end of file, and
  // the wait below ends at once instead of after 10 seconds.
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return;
  }
  pid_ = pid;
  char owning = '0';
  pollfd p{report[0], POLLIN, 0};
  if (poll(&p, 1, 10000) > 0 && read(report[0], &owning, 1) == 1) owning_ = owning == '1';
  close(report[0]);
}

HostileClipboardOwner::~HostileClipboardOwner() {
  // kill with pid -1 would signal every process the user may signal, so a failed start must stop
  // here.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace zrkeel::testing

/*
 * Forks a child that connects to the compositor, takes the selection and then serves it badly. The
 * child reports through a pipe with one byte, '1' once the compositor has processed its requests
 * and '0' otherwise, and the constructor waits for that byte to set serving_. From then on the
 * child stays in its dispatch loop, where requests for the data reach onSend, until the connection
 * fails or the destructor hands its pid to stopChild.
 */
#include "tests/support/StubbornClipboardOwner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace zrkeel::testing {
namespace {

struct OwnerState {
  OwnerFault fault = OwnerFault::neverFinishes;
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  std::vector<int> held;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* s = static_cast<OwnerState*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat)
    s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
    s->manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void onSend(void* data, zwlr_data_control_source_v1*, const char*, int32_t fd) {
  auto* s = static_cast<OwnerState*>(data);
  if (s->fault == OwnerFault::neverFinishes) {
    // Keeping the descriptor open is the fault itself: the reader gets neither data nor an end of
    // file while this process lives.
    s->held.push_back(fd);
    return;
  }
  // Writes until the reader gives up, then serves the next one.
  std::string chunk(64 * 1024, 'x');
  while (write(fd, chunk.data(), chunk.size()) > 0) {
  }
  close(fd);
}

[[noreturn]] void runOwner(OwnerFault fault, int readyFd) {
  // A write to a pipe whose reader has gone then returns an error, which ends the loop in onSend;
  // the signal would kill the owner instead.
  signal(SIGPIPE, SIG_IGN);
  OwnerState s;
  s.fault = fault;
  wl_display* display = wl_display_connect(nullptr);
  char report = '0';
  if (display) {
    static const wl_registry_listener registryListener{onGlobal, [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &s);
    wl_display_roundtrip(display);
    if (s.seat && s.manager) {
      auto* device = zwlr_data_control_manager_v1_get_data_device(s.manager, s.seat);
      auto* source = zwlr_data_control_manager_v1_create_data_source(s.manager);
      static const zwlr_data_control_source_v1_listener sourceListener{onSend,
                                                                      [](void*, zwlr_data_control_source_v1*) {}};
      zwlr_data_control_source_v1_add_listener(source, &sourceListener, &s);
      zwlr_data_control_source_v1_offer(source, "text/plain;charset=utf-8");
      zwlr_data_control_device_v1_set_selection(device, source);
      // set_selection is only queued until now, so '1' waits for a round trip without a protocol
      // error.
      if (wl_display_roundtrip(display) >= 0) report = '1';
    }
  }
  ssize_t written = write(readyFd, &report, 1);
  (void)written;
  close(readyFd);
  while (report == '1' && wl_display_dispatch(display) >= 0) {
  }
  _exit(0);
}

}  // namespace

StubbornClipboardOwner::StubbornClipboardOwner(OwnerFault fault) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    runOwner(fault, ready[1]);
  }
  // Once the parent's copy is closed, a child that dies before reporting shows up as end of file.
  close(ready[1]);
  if (pid_ < 0) {
    close(ready[0]);
    return;
  }
  pollfd p{ready[0], POLLIN, 0};
  char report = '0';
  if (poll(&p, 1, 10'000) == 1 && read(ready[0], &report, 1) != 1) report = '0';
  close(ready[0]);
  serving_ = report == '1';
}

StubbornClipboardOwner::~StubbornClipboardOwner() { stopChild(pid_); }

}  // namespace zrkeel::testing

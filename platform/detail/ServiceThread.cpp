#include "platform/detail/ServiceThread.h"

#include <pthread.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace zrkeel::platform {
namespace {

std::atomic<unsigned> generation{0};

// What runs in each child: a fixed table, so that the handler allocates nothing and
// needs no lock that another thread could have held at the fork.
constexpr std::size_t kMostResets = 8;
std::array<std::atomic<void (*)()>, kMostResets> resets{};
std::atomic<std::size_t> resetCount{0};

void inForkedChild() {
  generation.fetch_add(1);
  const std::size_t count = resetCount.load();
  for (std::size_t i = 0; i < count && i < kMostResets; ++i) {
    if (auto reset = resets[i].load()) reset();
  }
}

}  // namespace

unsigned forkGeneration() noexcept { return generation.load(std::memory_order_relaxed); }

void runInEachForkedChild(void (*reset)()) {
  static const bool registered = [] { return pthread_atfork(nullptr, nullptr, inForkedChild) == 0; }();
  (void)registered;
  const std::size_t slot = resetCount.fetch_add(1);
  if (slot >= kMostResets) {
    std::fputs("zrkeel: too many fork handlers\n", stderr);
    std::abort();
  }
  resets[slot].store(reset);
}

ServiceThread::ServiceThread(std::function<void()> body)
    : thread_(std::make_unique<std::thread>(std::move(body))), id_(thread_->get_id()), generation_(forkGeneration()) {}

void ServiceThread::finish(const std::function<void()>& stop) noexcept {
  if (finished_) return;
  finished_ = true;
  if (!belongsToThisProcess()) {
    // The parent's thread: nothing to stop or wait for here. The handle cannot be
    // joined or detached in this process, so it is set aside for good.
    static_cast<void>(thread_.release());
    return;
  }
  stop();
  if (isCurrent()) {
    thread_->detach();  // the last holder let go on the thread itself: it ends right after
  } else {
    thread_->join();
  }
}

// The service finishes its thread before; a thread left running would end the process
// here, as a joinable std::thread does.
ServiceThread::~ServiceThread() = default;

bool ServiceThread::belongsToThisProcess() const noexcept { return generation_ == forkGeneration(); }

}  // namespace zrkeel::platform

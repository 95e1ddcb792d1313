/*
 * Replaces the global operator new and delete with versions over malloc and free that can be told
 * to refuse. Every form of new goes through allocate, which asks refuseNow, and that reads one
 * thread-local record. FailingAllocations arms the record and clears it when it goes, while
 * AllocationsAllowed takes the armed part out and puts it back. refuseEachAllocationOf arms a
 * later allocation on each round until a call gets through untouched.
 */
#include "tests/support/FailingAllocations.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "zrkeel/platform/appkit/NSColor.h"

// The replacement of the global operator new for every test binary. Counting is per
// thread, so a refusal meant for the test's thread never reaches the library's own
// threads.
namespace {

struct Refusals {
  std::size_t countdown = 0;  // the allocation to refuse, counted down; 0: none
  bool andAllLater = false;
  bool refusing = false;  // the countdown reached its allocation
  bool refused = false;
};
thread_local Refusals refusals;

// With countdown 3 the calls take it to 2, 1 and 0, and the third is refused. From then on
// refusing is set, and andAllLater alone decides.
bool refuseNow() noexcept {
  Refusals& r = refusals;
  if (r.refusing) return r.andAllLater;
  // Zero is tested before the decrement, because an unsigned zero would wrap round to a huge
  // count.
  if (r.countdown == 0 || --r.countdown != 0) return false;
  r.refusing = true;
  return true;
}

void* allocate(std::size_t size, std::size_t alignment) noexcept {
  if (refuseNow()) {
    refusals.refused = true;
    return nullptr;
  }
  // malloc(0) may answer null, which allocateOrThrow would report as a lack of memory.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  // posix_memalign memory is released with free, so the delete forms below need not know the
  // alignment.
  return ::posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* p = allocate(size, alignment)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace zrkeel::testing {

FailingAllocations::FailingAllocations(std::size_t first, bool andAllLater) noexcept {
  refusals = Refusals{first, andAllLater, false, false};
}

// Clears the record instead of restoring an earlier one, so these objects do not nest.
FailingAllocations::~FailingAllocations() { refusals = Refusals{}; }

bool FailingAllocations::refused() const noexcept { return refusals.refused; }

// With both fields at zero refuseNow says no and counts nothing. The refused flag stays, so an
// earlier refusal can still be seen.
AllocationsAllowed::AllocationsAllowed() noexcept
    : countdown_(std::exchange(refusals.countdown, 0)), refusing_(std::exchange(refusals.refusing, false)) {}

AllocationsAllowed::~AllocationsAllowed() {
  refusals.countdown = countdown_;
  refusals.refusing = refusing_;
}

std::size_t refuseEachAllocationOf(const std::function<void()>& call, const std::function<void(bool refused)>& each,
                                   std::size_t limit) {
  for (std::size_t n = 1; n <= limit; ++n) {
    bool refused;
    {
      FailingAllocations failing(n);
      call();
      // Read before the scope ends, since the destructor clears the flag; each then runs with no
      // refusal armed.
      refused = failing.refused();
    }
    each(refused);
    // A call with three allocations is refused at n 1, 2 and 3, runs whole at n 4, and gives 3.
    if (!refused) return n - 1;
  }
  return limit;
}

// Two null colours do not count as the same, and components are compared exactly.
bool sameColour(const std::shared_ptr<NSColor>& a, const std::shared_ptr<NSColor>& b) {
  if (!a || !b || a->colorSpace() != b->colorSpace() || a->numberOfComponents() != b->numberOfComponents()) {
    return false;
  }
  std::vector<CGFloat> ca(static_cast<std::size_t>(a->numberOfComponents()));
  std::vector<CGFloat> cb(ca.size());
  a->getComponents(ca.data());
  b->getComponents(cb.data());
  return ca == cb;
}

}  // namespace zrkeel::testing

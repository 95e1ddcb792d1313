#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "zrkeel/platform/appkit/NSColor.h"

// Refused memory, on demand: the test binaries' operator new counts the allocations of
// the calling thread and refuses the ones a test asks for (std::bad_alloc, or null for
// the nothrow forms). C allocations (malloc, g_malloc) are not counted. Outside a
// FailingAllocations object it allocates as usual.
namespace zrkeel::testing {

class FailingAllocations {
 public:
  // Refuses this thread's allocation number `first` (1 for the next one) and, when
  // `andAllLater`, every one after it, until the object goes.
  explicit FailingAllocations(std::size_t first, bool andAllLater = false) noexcept;
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Whether an allocation was refused.
  bool refused() const noexcept;
};

// Lets the test's own bookkeeping allocate while a FailingAllocations is active: no
// allocation is refused or counted for as long as the object lives.
class AllocationsAllowed {
 public:
  AllocationsAllowed() noexcept;
  ~AllocationsAllowed();
  AllocationsAllowed(const AllocationsAllowed&) = delete;
  AllocationsAllowed& operator=(const AllocationsAllowed&) = delete;

 private:
  std::size_t countdown_;
  bool refusing_;
};

// Runs the call again and again, refusing its first allocation, then its second, and so
// on, until a call makes fewer allocations than the one refused, and answers how many
// calls ran with a refusal (the number of allocations the call makes). `each` runs
// after every call with whether that call had an allocation refused, and checks what
// the call left. Stops after `limit` calls.
std::size_t refuseEachAllocationOf(const std::function<void()>& call, const std::function<void(bool refused)>& each,
                                   std::size_t limit = 100000);

// Calls `call` once with all its memory, then again with each of its allocations
// refused in turn. Each refused call must return (no exception, no crash) with what
// the full call gave (same(full, answer)) or the documented default (isDefault(answer)),
// and leave the thread able to do the same again. Answers how many allocations the call
// makes; a failed expectation names the refused allocation.
template <typename Call, typename Same, typename IsDefault>
std::size_t expectEachRefusalGivesTheAnswerOrTheDefault(Call call, Same same, IsDefault isDefault) {
  const auto full = call();
  std::optional<decltype(call())> answer;
  std::size_t refusedCalls = 0;
  return refuseEachAllocationOf([&] { answer.emplace(call()); },
                                [&](bool refused) {
                                  ++refusedCalls;
                                  if (!refused) {
                                    EXPECT_TRUE(same(full, *answer)) << "with all its memory again";
                                  } else {
                                    EXPECT_TRUE(same(full, *answer) || isDefault(*answer))
                                        << "allocation " << refusedCalls << " refused";
                                  }
                                  answer.reset();
                                });
}

// Comparisons for the answers above: an absent object, and two colours with the same
// space and components.
inline constexpr auto isAbsent = [](const auto& object) { return object == nullptr; };
bool sameColour(const std::shared_ptr<NSColor>& a, const std::shared_ptr<NSColor>& b);

}  // namespace zrkeel::testing

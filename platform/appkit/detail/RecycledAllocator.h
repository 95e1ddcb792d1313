#pragma once

#include <sanitizer/asan_interface.h>

#include <climits>
#include <cstddef>
#include <new>

namespace zrkeel::platform::appkit {

// An allocator for small objects that are made and dropped in great numbers, such as
// the image objects that every icon answer is: each thread keeps up to kKept freed
// blocks of the size asked for and hands them out again, without a trip through
// malloc. A block freed on another thread than the one that made it joins that
// thread's list. What a thread keeps is freed when it ends. Kept blocks are poisoned
// for AddressSanitizer whole, so that a use after free is still caught; the list of
// them is an array of the thread's own, outside the blocks, where LeakSanitizer (which
// reads no poisoned memory) finds every one of them.
template <typename T>
class RecycledAllocator {
 public:
  using value_type = T;
  RecycledAllocator() = default;
  template <typename U>
  RecycledAllocator(const RecycledAllocator<U>&) noexcept {}
  template <typename U>
  bool operator==(const RecycledAllocator<U>&) const noexcept {
    return true;
  }

  T* allocate(std::size_t n) {
    if (n == 1 && count_ > 0 && count_ <= kKept) {
      void* block = kept_[--count_];
      ASAN_UNPOISON_MEMORY_REGION(block, sizeof(T));
      return static_cast<T*>(block);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }

  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1 && count_ < kKept) {
      static thread_local Reaper reaper;  // frees the kept blocks when the thread ends
      (void)reaper;
      ASAN_POISON_MEMORY_REGION(p, sizeof(T));
      kept_[count_++] = p;
      return;
    }
    ::operator delete(p);
  }

 private:
  static constexpr int kKept = 256;

  struct Reaper {
    ~Reaper() {
      while (count_ > 0 && count_ <= kKept) {
        void* block = kept_[--count_];
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(T));
        ::operator delete(block);
      }
      count_ = INT_MAX;  // blocks freed later in the thread's end go back to the heap
    }
  };

  // Plain thread-locals without destructors: still there while the thread's other
  // objects are destroyed.
  static inline thread_local void* kept_[kKept] = {};
  static inline thread_local int count_ = 0;
};

}  // namespace zrkeel::platform::appkit

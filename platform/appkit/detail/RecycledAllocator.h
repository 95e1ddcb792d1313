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
// for AddressSanitizer, so that a use after free is still caught.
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
    if (n == 1 && kept_) {
      Block* block = kept_;
      ASAN_UNPOISON_MEMORY_REGION(block, sizeof(T));
      kept_ = block->next;
      --count_;
      return reinterpret_cast<T*>(block);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }

  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1 && count_ < kKept) {
      static thread_local Reaper reaper;  // frees the kept blocks when the thread ends
      (void)reaper;
      Block* block = reinterpret_cast<Block*>(p);
      block->next = kept_;
      ASAN_POISON_MEMORY_REGION(block, sizeof(T));
      kept_ = block;
      ++count_;
      return;
    }
    ::operator delete(p);
  }

 private:
  static constexpr int kKept = 256;

  struct Block {
    Block* next;
  };
  static_assert(sizeof(T) >= sizeof(Block) && alignof(T) >= alignof(Block));

  struct Reaper {
    ~Reaper() {
      while (Block* block = kept_) {
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(T));
        kept_ = block->next;
        ::operator delete(block);
      }
      count_ = INT_MAX;  // blocks freed later in the thread's end go back to the heap
    }
  };

  // Plain thread-locals without destructors: still there while the thread's other
  // objects are destroyed.
  static inline thread_local Block* kept_ = nullptr;
  static inline thread_local int count_ = 0;
};

}  // namespace zrkeel::platform::appkit

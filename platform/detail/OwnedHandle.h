#pragma once

// The owning type for a C handle, without any backend's header: a std::unique_ptr whose
// deleter calls the handle's own release function. OwnedHandles.h names the backends'
// handles; code built without those backends (the clipboard's owner program) includes
// this one alone.
#include <cstdlib>
#include <memory>

namespace zrkeel::platform {

// The deleter that releases a handle with Release.
template <auto Release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* handle) const noexcept {
    Release(handle);
  }
};

template <typename T, auto Release>
using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

namespace release {
inline void mallocBlock(void* block) noexcept { std::free(block); }
}  // namespace release

// What a C library allocated with malloc (xcb's replies and errors, realpath's paths).
template <typename T>
using MallocPtr = Owned<T, release::mallocBlock>;

// Fills an owning pointer from a C function's out-parameter: `f(..., outParam(error))`
// hands f a T** and, at the end of the full expression, gives what f stored to the
// owner (releasing what it held before): the owner holds it from the next statement
// on, not yet within the expression of the call. Not for variadic functions
// (g_variant_get), which take no conversion.
template <typename Owner>
class OutParam {
 public:
  explicit OutParam(Owner& owner) noexcept : owner_(owner) {}
  ~OutParam() { owner_.reset(raw_); }
  OutParam(const OutParam&) = delete;
  OutParam& operator=(const OutParam&) = delete;
  operator typename Owner::pointer*() noexcept { return &raw_; }

 private:
  Owner& owner_;
  typename Owner::pointer raw_ = nullptr;
};

template <typename Owner>
OutParam<Owner> outParam(Owner& owner) noexcept {
  return OutParam<Owner>(owner);
}

}  // namespace zrkeel::platform

#pragma once

#include <cstddef>
#include <memory>

#include "zrkeel/platform/Export.h"

// Called once when a provider made by CGDataProviderCreateWithData goes, with what it
// was made with.
using CGDataProviderReleaseDataCallback = void (*)(void* info, const void* data, std::size_t size);

// A span of bytes that images read in place. The provider neither copies nor owns them:
// whoever made it keeps them valid and unchanged for as long as an image over them is
// drawn.
class ZR_EXPORT CGDataProvider {
 public:
  CGDataProvider() = delete;
  CGDataProvider(const CGDataProvider&) = delete;
  CGDataProvider& operator=(const CGDataProvider&) = delete;
  ~CGDataProvider();

  const void* data() const noexcept { return data_; }
  // The length of the span, as declared; images never read beyond it.
  std::size_t size() const noexcept { return size_; }

 private:
  friend std::shared_ptr<CGDataProvider> CGDataProviderCreateWithData(void*, const void*, std::size_t,
                                                                      CGDataProviderReleaseDataCallback);
  CGDataProvider(void* info, const void* data, std::size_t size, CGDataProviderReleaseDataCallback release)
      : info_(info), data_(data), size_(size), release_(release) {}

  void* info_;
  const void* data_;
  std::size_t size_;
  CGDataProviderReleaseDataCallback release_;
};

using CGDataProviderRef = std::shared_ptr<CGDataProvider>;

// A provider over size bytes at data; info and data are passed to releaseData (which may
// be null) when it goes. Absent for null data.
ZR_EXPORT CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                                         CGDataProviderReleaseDataCallback releaseData);

/*
 * Keeps a pointer to the caller's bytes and passes it to the release callback, if any, when the
 * last reference goes.
 */
#include "zrkeel/platform/coregraphics/CGDataProvider.h"

CGDataProvider::~CGDataProvider() {
  if (release_) release_(info_, data_, size_);
}

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData) {
  if (!data) return nullptr;
  // The constructor is private, which rules out make_shared.
  return std::shared_ptr<CGDataProvider>(new CGDataProvider(info, data, size, releaseData));
}

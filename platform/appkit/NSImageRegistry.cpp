// The process-wide named-image registry: NSImage::imageNamed and NSImage::setName.
#include <unordered_map>

#include "zrkeel/platform/appkit/NSImage.h"
#include "platform/appkit/detail/ImageImpl.h"
#include "platform/detail/ThreadSafety.h"

namespace {

using zrkeel::platform::Mutex;
using zrkeel::platform::MutexLock;

// Names to images, and through each image's name field back; one lock guards both (the
// name field lives in the image's Impl, out of the analysis' sight).
// Registered images live as long as the process: the registry is never destroyed, so
// it outlives every static that might still ask it at exit.
struct ImageRegistry {
  Mutex lock;
  std::unordered_map<std::string, std::shared_ptr<NSImage>> images ZR_GUARDED_BY(lock);
};

ImageRegistry& registry() {
  static ImageRegistry* const shared = new ImageRegistry;
  return *shared;
}

}  // namespace

std::shared_ptr<NSImage> NSImage::imageNamed(const std::string& name) {
  ImageRegistry& r = registry();
  MutexLock guard(r.lock);
  auto it = r.images.find(name);
  return it == r.images.end() ? nullptr : it->second;
}

bool NSImage::setName(const std::shared_ptr<NSImage>& image, const std::optional<std::string>& name) {
  if (!image) return false;
  ImageRegistry& r = registry();
  MutexLock guard(r.lock);
  std::optional<std::string>& current = image->impl().name;
  if (name && !name->empty()) {
    auto it = r.images.find(*name);
    if (it != r.images.end()) return it->second == image;  // taken, or already this image's
  }
  if (current) {
    r.images.erase(*current);
    current.reset();
  }
  if (!name || name->empty()) return true;
  r.images.emplace(*name, image);
  current = *name;
  return true;
}

std::optional<std::string> NSImage::name() const {
  ImageRegistry& r = registry();
  MutexLock guard(r.lock);
  return impl().name;
}

#pragma once

#include <memory>

#include "zrkeel/platform/coregraphics/CGImage.h"
#include "platform/coregraphics/detail/ImageBacking.h"

// The pixels of a CGImage: a backing of one pixel per point that is marked read-only,
// so that images which share it copy it before drawing into it. An image over a data
// provider's bytes holds the provider; its backing is a surface over those bytes.
struct CGImage::Impl {
  std::shared_ptr<zrkeel::platform::coregraphics::ImageBacking> backing;
  CGBitmapInfo bitmapInfo = kCGBitmapByteOrder32Host | kCGImageAlphaPremultipliedFirst;
  CGDataProviderRef provider;
  bool shouldInterpolate = true;
};

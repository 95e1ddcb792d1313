#pragma once

#include <cstdint>

#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// What a component that owns and fills a raw pixel buffer adopts so that a
// ZRImageBufferProcessor can draw it. The provider is an NSObject that also derives
// from this interface:
//
//   class ScreenGrabber : public NSObject, public ZRImageBufferDataProviding { ... };
//
// Pixel layout: rows top row first, bytesPerRow apart; each pixel a 32-bit
// little-endian word whose most significant byte is ignored (in memory: blue, green,
// red, ignored).
class ZR_EXPORT ZRImageBufferDataProviding {
 public:
  virtual ~ZRImageBufferDataProviding();

  // The first byte of the top row of the picture; null when there is no picture. The
  // bytes must stay valid and unchanged while the lock is held.
  virtual const std::uint8_t* buffer() = 0;
  // The width and height of the picture in pixels.
  virtual CGSize bufferSize() = 0;
  // Bits per pixel; divided by 8 it gives bytes per pixel.
  virtual std::uint64_t bitsPerPixel() = 0;
  // The distance in bytes from the start of one row to the start of the next.
  virtual std::uint64_t bytesPerRow() = 0;
  // Takes the provider's lock without waiting; true when it was taken.
  virtual bool tryLock() = 0;
  // Gives the lock back.
  virtual void unlock() = 0;
};

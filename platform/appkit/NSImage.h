#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/appkit/NSCompositingOperation.h"
#include "zrkeel/platform/coregraphics/CGImage.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/iconservices/IconServices.h"
#include "zrkeel/platform/Export.h"

// Drawing hints; none are supported, callers pass nullptr.
struct NSImageDrawingHints;
class NSError;
class NSGraphicsContext;

// One pixel read back from an image: 8-bit sRGB components with straight alpha.
struct NSImagePixel {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;
  friend bool operator==(const NSImagePixel&, const NSImagePixel&) = default;
};

// An image with a size in points. Its pixels live in a backing store of one pixel per
// point (rounded up), made on first focus, unless the image was given a bitmap of
// another pixel count. The size says how large the image is drawn; changing it later
// scales the pixels into the new size.
//
// Sizes that are not finite, negative, or whose backing would exceed
// kMaximumPixelCount pixels (or kMaximumPixelsPerSide on one side) get no backing:
// such an image draws as transparent and drawing into it draws nothing.
class ZR_EXPORT NSImage {
 public:
  struct Impl;

  static constexpr std::int64_t kMaximumPixelCount = kCGImageMaximumPixelCount;
  static constexpr std::int64_t kMaximumPixelsPerSide = kCGImageMaximumPixelsPerSide;

  // A fully transparent image of the size.
  explicit NSImage(CGSize size);
  explicit NSImage(std::unique_ptr<Impl> impl);
  ~NSImage();
  NSImage() = delete;
  NSImage(const NSImage&) = delete;
  NSImage& operator=(const NSImage&) = delete;

  // Reads a PNG file; the size in points is its pixel size. Absent when unreadable.
  static std::shared_ptr<NSImage> initWithContentsOfFile(const std::string& path);
  // An image over the CGImage's pixels, all of them spanning the size in points (the
  // pixel count when the size is zero). Drawing into the image leaves the CGImage as it
  // is. The pixels of a CGImage over a data provider are copied (and come out opaque
  // where they have no alpha). Absent for an absent CGImage.
  static std::shared_ptr<NSImage> initWithCGImage(const CGImageRef& image, CGSize size);

  // The icon as an image of 128 x 128 points, drawn from the file the theme holds that
  // suits that size best (an SVG rendered at that size rather than a small PNG scaled
  // up). The pixels of each icon are drawn once per process and shared until the image
  // is drawn into. Absent for an absent icon.
  static std::shared_ptr<NSImage> initWithIconRef(const IconRef& iconRef);

  // The image's pixels as an immutable CGImage, shared with the image until either is
  // drawn into. The rectangle, context and hints are not needed (the whole image, at
  // its own pixels). Absent when the image has no pixels.
  CGImageRef CGImageForProposedRect(CGRect* proposedDestRect, const std::shared_ptr<NSGraphicsContext>& context,
                                    const NSImageDrawingHints* hints) const;

  CGSize size() const noexcept;
  void setSize(CGSize size) noexcept;

  // An independent image with the same content and size.
  std::shared_ptr<NSImage> copy() const;

  // Makes the image this thread's drawing destination, (0, 0) to (width, height), with
  // drawing clipped to it; unlockFocus restores the previous destination and state.
  void lockFocus();
  void unlockFocus();

  // Draws the image unscaled with its lower-left corner at the point. A zero fromRect is
  // the whole image.
  void drawAtPoint(CGPoint point, CGRect fromRect, NSCompositingOperation operation,
                   CGFloat fraction) const;
  // Scales fromRect of the image (the whole image when zero) into rect. Contexts here
  // are never flipped, so respectFlipped changes nothing.
  void drawInRect(CGRect rect, CGRect fromRect, NSCompositingOperation operation,
                  CGFloat fraction, bool respectFlipped, const NSImageDrawingHints* hints) const;

  // Whether the image has pixels, and how many (what a backing would have otherwise).
  bool hasBacking() const noexcept;
  std::int64_t pixelsWide() const noexcept;
  std::int64_t pixelsHigh() const noexcept;

  // The pixel under a point of the image (lower-left origin), or absent outside it.
  std::optional<NSImagePixel> pixelAtPoint(CGPoint point) const;

  // Writes the image's pixels as PNG, creating or truncating the file; false when it
  // cannot be written, with *error (when given) saying why: the system's reason in
  // NSPOSIXErrorDomain (ENOSPC for a full disk or /dev/full), else NSFileWriteUnknownError
  // in NSCocoaErrorDomain (an image without pixels).
  bool writeToPNGFile(const std::string& path, std::shared_ptr<NSError>* error = nullptr) const;

  // The process-wide named-image registry, safe to use from any thread. imageNamed
  // answers the image registered under the name, or absent. setName registers the
  // image under the name (dropping any name it had) and answers true; it answers false
  // and changes nothing when another image holds the name. An absent or empty name
  // unregisters the image. Registered images stay for the life of the process.
  static std::shared_ptr<NSImage> imageNamed(const std::string& name);
  static bool setName(const std::shared_ptr<NSImage>& image, const std::optional<std::string>& name);
  // The name the image is registered under, or absent.
  std::optional<std::string> name() const;

  Impl& impl() const noexcept { return *impl_; }

  // An image and its Impl in one block: how the platform makes its own images.
  struct Block;

 private:
  // Over an Impl built beside the image, in its Block.
  explicit NSImage(Impl* beside) noexcept : impl_(beside) {}

  // Beside the image in its Block, else taken from storage that each thread recycles.
  // Either way a new image costs no trip through malloc.
  Impl* impl_;
};

/*
 * A pure interface for drawing a provider's pixels into a context and asking for their extent and
 * source, without depending on the implementing class; a busy provider lock shows as false from
 * the draw calls.
 */
#pragma once

#include <memory>

#include "zrkeel/platform/coregraphics/CGContext.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"
#include "zrkeel/ZRImageBufferDataProviding.h"

// What ZRImageBufferProcessor offers: drawing a locked raw pixel buffer into a context.
class ZR_EXPORT ZRImageBufferProcessing {
 public:
  virtual ~ZRImageBufferProcessing();

  virtual bool drawBufferInRect(CGRect rect, const CGContextRef& context) = 0;
  virtual bool drawCompleteBufferInRect(CGRect rect, const CGContextRef& context) = 0;
  virtual CGSize size() const = 0;
  virtual std::shared_ptr<ZRImageBufferDataProviding> imageBufferDataProvider() const = 0;
};

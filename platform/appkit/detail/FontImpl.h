#pragma once

#include <pango/pango.h>

#include <string>

#include "zrkeel/platform/appkit/NSFont.h"
#include "platform/detail/OwnedHandles.h"

struct ZR_HIDDEN NSFont::Impl {
  // Family, style and an absolute size in Pango units (pixels at scale 1).
  zrkeel::platform::PangoFontDescriptionPtr description;
  std::string family;
  std::string postScriptName;
  CGFloat size;
};

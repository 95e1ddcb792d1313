#pragma once

#include <pango/pango.h>

#include <string>

#include "zrkeel/platform/appkit/NSFont.h"

struct ZR_HIDDEN NSFont::Impl {
  Impl(PangoFontDescription* description, std::string family, std::string postScriptName, CGFloat size);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Owned; family, style and an absolute size in Pango units (pixels at scale 1).
  PangoFontDescription* description;
  std::string family;
  std::string postScriptName;
  CGFloat size;
};

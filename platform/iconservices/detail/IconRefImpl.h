#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zrkeel/platform/iconservices/IconServices.h"
#include "platform/iconservices/detail/BuiltInIcons.h"
#include "platform/iconservices/detail/IconTheme.h"

// An icon reference: a themed icon (what the themes hold for the first of its names that
// they hold at all, and the built-in icon to draw when none of that can be drawn), or a
// foreground laid over a background.
struct OpaqueIconRef {
  std::vector<std::string> names;
  std::shared_ptr<const zrkeel::platform::iconservices::ThemedIcon> files;
  zrkeel::platform::iconservices::BuiltInIcon fallback = zrkeel::platform::iconservices::BuiltInIcon::none;
  IconRef background;
  IconRef foreground;
  // Equal for icons that look the same: the key of their rendered pixels.
  std::string key;
};

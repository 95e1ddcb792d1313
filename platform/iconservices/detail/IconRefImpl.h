#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zrkeel/platform/iconservices/IconServices.h"
#include "platform/iconservices/detail/IconTheme.h"

// An icon reference: a themed icon (the files the theme holds for the first of its
// names that it holds at all), or a foreground laid over a background.
struct OpaqueIconRef {
  std::vector<std::string> names;
  std::shared_ptr<const zrkeel::platform::iconservices::ThemedIconFiles> files;
  IconRef background;
  IconRef foreground;
  // Equal for icons that look the same: the key of their rendered pixels.
  std::string key;
};

#pragma once

#include <string_view>

#include "zrkeel/platform/Export.h"

// The process's standard streams.
class ZR_EXPORT NSFileHandle {
 public:
  NSFileHandle() = delete;
  // Writes the text and a line feed to standard output in one call, after whatever the
  // C stream stdout still holds, so that lines written from several threads never mix.
  static void writeLineToStandardOutput(std::string_view text) noexcept;
};

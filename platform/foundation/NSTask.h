#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/Export.h"

// The platform's task class: programs run as child processes.
class ZR_EXPORT NSTask {
 public:
  NSTask() = delete;

  // Runs the executable at the path with the arguments, passed to it as they are (no
  // shell is involved unless the executable is one), and waits for its end. Its
  // standard input is empty and its standard error is discarded; its standard output
  // is read while it runs, so an output of any size cannot stall it. True when it ran
  // and exited with status 0; *output (when output is not null) then holds every byte
  // it wrote to its standard output. False, *output untouched, when it could not be
  // started, exited with another status or was ended by a signal, and when there was no
  // memory for it or its output (a command started is always waited for).
  static bool runSyncCommandAtPath(const std::string& path, const std::vector<std::string>& arguments,
                                   std::optional<std::vector<std::uint8_t>>* output) noexcept;

 private:
  ZR_HIDDEN static bool runAndCollect(const std::string& path, const std::vector<std::string>& arguments,
                                      std::optional<std::vector<std::uint8_t>>* output);
};

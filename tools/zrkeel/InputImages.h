#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "zrkeel/platform/appkit/NSImage.h"

namespace zrkeel::cli {

// The PNG files a command reads, read in the order the command line gives them, so
// that the first one that fails is the one reported, and before the command looks at
// the values of its other options (readPNG says what is wrong with one).
class InputImages {
 public:
  // The positional argument at that index (when there is one) and the values of the
  // options named that are given.
  InputImages(const Options& o, std::optional<std::size_t> positional, const std::vector<std::string>& options);

  // The positional argument's image.
  const std::shared_ptr<NSImage>& input() const { return input_; }
  // The image of an option, or null when the option is not given.
  std::shared_ptr<NSImage> option(const std::string& name) const;

 private:
  std::shared_ptr<NSImage> input_;
  std::map<std::string, std::shared_ptr<NSImage>> options_;
};

}  // namespace zrkeel::cli

/*
 * Collects the image paths a command line names, sorts them by their place among the arguments,
 * reads each through readPNG and keeps the results for later lookups.
 */
#include "InputImages.h"

#include <algorithm>

#include "ImageFiles.h"

namespace zrkeel::cli {

InputImages::InputImages(const Options& o, std::optional<std::size_t> positional,
                         const std::vector<std::string>& options) {
  struct Input {
    std::size_t place;
    std::string option;  // empty for the positional argument
    std::string path;
  };
  std::vector<Input> inputs;
  // An index past the last positional argument is no error here; input() then stays null.
  if (positional && *positional < o.positional().size()) {
    inputs.push_back({o.placeOfPositional(*positional), "", o.positional()[*positional]});
  }
  for (const auto& name : options) {
    if (auto path = o.value(name)) inputs.push_back({o.placeOf(name), name, *path});
  }
  // For "--mask m.png in.png" the places are 1 and 2, so m.png is read first.
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.place < b.place; });
  for (const Input& in : inputs) {
    auto image = readPNG(in.path);
    if (in.option.empty()) {
      input_ = std::move(image);
    } else {
      options_[in.option] = std::move(image);
    }
  }
}

std::shared_ptr<NSImage> InputImages::option(const std::string& name) const {
  auto it = options_.find(name);
  return it == options_.end() ? nullptr : it->second;
}

}  // namespace zrkeel::cli

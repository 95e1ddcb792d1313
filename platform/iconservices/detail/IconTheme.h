#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zrkeel::platform::iconservices {

// One file of an icon in a theme folder, with the sizes that folder serves.
struct IconFile {
  std::string path;
  bool svg = false;
  int size = 0;     // nominal pixel size; 0 for unthemed icons, of no declared size
  int minSize = 0;  // the range the folder serves (scalable folders), else size
  int maxSize = 0;
};

// What the theme holds for one icon name: its files in the first theme of the chain
// that has the name.
struct ThemedIconFiles {
  std::string name;
  std::vector<IconFile> files;
};

// The desktop's icon theme chain, read once per process. Thread-safe.
class IconTheme {
 public:
  static const IconTheme& shared();

  // The files of the first of the names that a theme holds, themes tried in chain order
  // and names in order within each theme, then the unthemed icons; null when none holds
  // any. Answers are kept for the life of the process.
  std::shared_ptr<const ThemedIconFiles> lookup(const std::vector<std::string>& names) const;

  // The theme names in lookup order.
  const std::vector<std::string>& chain() const noexcept;

  struct Impl;
  explicit IconTheme(std::unique_ptr<Impl> impl);
  ~IconTheme();

 private:
  std::unique_ptr<Impl> impl_;
};

// The file to draw at a pixel size: one whose folder serves that size (a scalable one
// preferred), else the smallest larger one (drawn smaller), else the largest.
const IconFile* bestIconFileForSize(const ThemedIconFiles& icon, int pixels);

// The name of the desktop's icon theme.
std::string desktopIconThemeName();

}  // namespace zrkeel::platform::iconservices

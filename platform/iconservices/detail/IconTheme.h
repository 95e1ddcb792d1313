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

// What one theme holds for an icon: the first of the names that it has, and its files.
struct ThemedIconFiles {
  std::string name;
  std::vector<IconFile> files;
};

// Every theme's answer for a list of names, in chain order, the unthemed icon last: a
// file that cannot be drawn gives way to the next.
struct ThemedIcon {
  std::vector<ThemedIconFiles> themes;
};

// An icon theme chain. Thread-safe.
class IconTheme {
 public:
  // The desktop's, read once per process: its theme, the themes it inherits, then
  // Adwaita and hicolor, under $XDG_DATA_HOME/icons, ~/.icons and $XDG_DATA_DIRS;
  // unthemed icons there and in /usr/share/pixmaps.
  static const IconTheme& shared();

  // The chain that starts at the named theme, read from the base folders as shared() does.
  static std::unique_ptr<IconTheme> read(const std::string& themeName, const std::vector<std::string>& bases,
                                         const std::vector<std::string>& unthemedFolders);

  // What the themes hold for the names: for each theme in chain order, the files of the
  // first of the names it holds, then the first unthemed icon of the names; null when
  // none holds any. Answers are kept for the life of the theme.
  std::shared_ptr<const ThemedIcon> lookup(const std::vector<std::string>& names) const;

  // The theme names in lookup order.
  const std::vector<std::string>& chain() const noexcept;

  struct Impl;
  explicit IconTheme(std::unique_ptr<Impl> impl);
  ~IconTheme();

 private:
  std::unique_ptr<Impl> impl_;
};

// The files in the order to try them at a pixel size: those whose folder serves that
// size (scalable ones first), then the larger ones from the smallest (drawn smaller),
// then the SVGs, then the rest from the largest.
std::vector<const IconFile*> iconFilesBySuitability(const ThemedIconFiles& icon, int pixels);

// The name of the desktop's icon theme.
std::string desktopIconThemeName();

}  // namespace zrkeel::platform::iconservices

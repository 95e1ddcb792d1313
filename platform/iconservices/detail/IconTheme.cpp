/*
 * Works out which image files can stand for an icon name under the desktop's icon theme. The first
 * call of shared picks the theme name from the settings, reads that theme and the ones it inherits
 * from, and lists their folders into maps from icon name to files. A lookup then walks the themes
 * in order, tries the unthemed folders on disk last, and keeps its answer under a mutex. Ordering
 * one theme's files for a pixel size is a separate step, which needs only the sizes noted during
 * indexing.
 */
#include "platform/iconservices/detail/IconTheme.h"

#include <gio/gio.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "platform/detail/OwnedHandles.h"
#include "platform/detail/ThreadSafety.h"

namespace zrkeel::platform::iconservices {
namespace {

// A folder of a theme as its index.theme describes it.
struct ThemeFolder {
  std::string subdir;
  int size = 0;
  // Both ends count: the folder serves sizes from minSize up to and including maxSize.
  int minSize = 0;
  int maxSize = 0;
};

struct Theme {
  std::string name;
  std::vector<std::string> inherits;
  std::vector<ThemeFolder> folders;
  std::vector<std::string> roots;  // <base>/<name> of every base folder that has it
  // Keyed by file name without its extension. The files of one name stand in the order of roots,
  // then of folders.
  std::unordered_map<std::string, std::vector<IconFile>> icons;
};

// The order matters: the first base whose copy of a theme has a readable index supplies that
// theme's index.
std::vector<std::string> baseFolders() {
  std::vector<std::string> bases;
  bases.push_back(std::string(g_get_user_data_dir()) + "/icons");
  bases.push_back(std::string(g_get_home_dir()) + "/.icons");
  for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir) {
    bases.push_back(std::string(*dir) + "/icons");
  }
  return bases;
}

bool isFolder(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

// The error is what tells a stored 0 from a failure, since GLib returns 0 for both. A missing key
// and a value that is no integer give the fallback.
int integerKey(GKeyFile* file, const char* group, const char* key, int fallback) {
  GErrorPtr error;
  const gint value = g_key_file_get_integer(file, group, key, outParam(error));
  return error ? fallback : value;
}

std::string stringKey(GKeyFile* file, const char* group, const char* key) {
  GCharPtr value(g_key_file_get_string(file, group, key, nullptr));
  return value ? value.get() : "";
}

// Items are trimmed and blank ones dropped, so "16x16/apps, scalable/apps," gives two items.
std::vector<std::string> listKey(GKeyFile* file, const char* group, const char* key) {
  std::vector<std::string> items;
  GStrvPtr values(g_key_file_get_string_list(file, group, key, nullptr, nullptr));
  for (gchar** v = values.get(); v && *v; ++v) {
    std::string item = g_strstrip(*v);
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

// Whether a folder named in an index lies inside the theme's folder, as the
// icon theme standard has them: relative, and never through "..".
bool isThemeSubfolder(const std::string& subdir) {
  if (subdir.empty() || subdir.front() == '/') return false;
  // Compares whole components, so "a/../b" is refused at its second one while "a..b" passes. After
  // the last component end is the size, and start moves past it, which ends the loop.
  for (std::size_t start = 0; start <= subdir.size();) {
    const std::size_t end = std::min(subdir.find('/', start), subdir.size());
    if (subdir.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Reads <root>/index.theme; false when it is missing or has no [Icon Theme] group.
bool readIndex(const std::string& root, Theme* theme) {
  GKeyFilePtr owned(g_key_file_new());
  GKeyFile* file = owned.get();
  // Key files separate list items with ';' unless told otherwise, but index.theme uses commas.
  // This has to come before listKey reads anything.
  g_key_file_set_list_separator(file, ',');
  const std::string index = root + "/index.theme";
  bool ok = g_key_file_load_from_file(file, index.c_str(), G_KEY_FILE_NONE, nullptr) &&
            g_key_file_has_group(file, "Icon Theme");
  if (ok) {
    theme->inherits = listKey(file, "Icon Theme", "Inherits");
    for (const std::string& subdir : listKey(file, "Icon Theme", "Directories")) {
      const char* group = subdir.c_str();
      if (!isThemeSubfolder(subdir) || !g_key_file_has_group(file, group)) continue;
      const int size = integerKey(file, group, "Size", 0);
      // Folders for other scales hold the same icons with more pixels per point.
      if (size <= 0 || integerKey(file, group, "Scale", 1) != 1) continue;
      // The range starts as the exact size, which is what a Fixed folder keeps.
      ThemeFolder folder{subdir, size, size, size};
      const std::string type = stringKey(file, group, "Type");
      if (type == "Scalable") {
        folder.minSize = integerKey(file, group, "MinSize", size);
        folder.maxSize = integerKey(file, group, "MaxSize", size);
      } else if (type != "Fixed") {  // Threshold, the default
        // A folder of size 48 with the default threshold of 2 serves 46 to 50. Any type other than
        // Scalable and Fixed ends up here too.
        const int threshold = integerKey(file, group, "Threshold", 2);
        folder.minSize = size - threshold;
        folder.maxSize = size + threshold;
      }
      theme->folders.push_back(folder);
    }
  }
  return ok;
}

bool endsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Lists every PNG and SVG of the theme's folders once, so that a lookup is a map search.
void indexIcons(Theme* theme) {
  for (const std::string& root : theme->roots) {
    for (const ThemeFolder& folder : theme->folders) {
      const std::string path = root + "/" + folder.subdir;
      GDirPtr dir(g_dir_open(path.c_str(), 0, nullptr));
      // A root need not have every folder that the index lists.
      if (!dir) continue;
      while (const gchar* entry = g_dir_read_name(dir.get())) {
        const std::string file = entry;
        const bool svg = endsWith(file, ".svg");
        if (!svg && !endsWith(file, ".png")) continue;
        // Both suffixes are four characters long, so "folder.png" is filed under "folder".
        theme->icons[file.substr(0, file.size() - 4)].push_back(
            IconFile{path + "/" + file, svg, folder.size, folder.minSize, folder.maxSize});
      }
    }
  }
}

std::optional<std::string> settingsIniThemeName() {
  std::vector<std::string> files{std::string(g_get_user_config_dir()) + "/gtk-3.0/settings.ini"};
  for (const gchar* const* dir = g_get_system_config_dirs(); dir && *dir; ++dir) {
    files.push_back(std::string(*dir) + "/gtk-3.0/settings.ini");
  }
  // The user's file comes before the system ones, and a file without the key passes the question
  // on to the next.
  for (const std::string& path : files) {
    GKeyFilePtr file(g_key_file_new());
    std::string name;
    if (g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) {
      name = stringKey(file.get(), "Settings", "gtk-icon-theme-name");
    }
    if (!name.empty()) return name;
  }
  return std::nullopt;
}

// Null, a value of another type and an empty string all count as no answer, so the caller can go
// on to its next source.
std::optional<std::string> variantString(GVariantPtr value) {
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return std::nullopt;
  const gchar* s = g_variant_get_string(value.get(), nullptr);
  if (!s || !*s) return std::nullopt;
  return s;
}

}  // namespace

std::string desktopIconThemeName() {
  // The desktop settings schema may be missing (a system without a GNOME desktop).
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchemaPtr schema(source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)
                                   : nullptr);
  // GSettings treats a request for a key the schema lacks as a fatal programming error, so such a
  // schema is dropped and the code below need only test for null.
  if (schema && !g_settings_schema_has_key(schema.get(), "icon-theme")) schema.reset();
  // A choice the user made in the settings store wins; the store answers over the
  // session bus, so it is only asked when there is one.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (schema && bus && *bus) {
    GObjectPtr<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    std::optional<std::string> chosen =
        variantString(GVariantPtr(g_settings_get_user_value(settings.get(), "icon-theme")));
    if (chosen) return *chosen;
  }
  std::optional<std::string> name = settingsIniThemeName();
  if (!name && schema) {
    GSettingsSchemaKeyPtr key(g_settings_schema_get_key(schema.get(), "icon-theme"));
    name = variantString(GVariantPtr(g_settings_schema_key_get_default_value(key.get())));
  }
  return name.value_or("hicolor");
}

struct IconTheme::Impl {
  // themes and chain grow together in add, and find reads them without the mutex because lookups
  // never change them.
  std::vector<Theme> themes;
  std::vector<std::string> chain;
  std::vector<std::string> unthemedFolders;

  mutable Mutex mutex;
  // Null answers are kept as well, so a name that was not found is not searched for again.
  mutable std::unordered_map<std::string, std::shared_ptr<const ThemedIcon>> answers ZR_GUARDED_BY(mutex);

  void add(const std::string& name, const std::vector<std::string>& bases, std::set<std::string>* seen) {
    // Theme names are folder names: anything that could leave the base folder is no theme.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return;
    // Marking the name before its parents are visited ends cycles of inheritance and leaves a
    // theme at the first place it was reached.
    if (!seen->insert(name).second) return;
    Theme theme;
    theme.name = name;
    bool indexed = false;
    for (const std::string& base : bases) {
      const std::string root = base + "/" + name;
      if (!isFolder(root)) continue;
      if (!indexed) indexed = readIndex(root, &theme);
      // A root without an index still counts: its icons are listed as long as another base
      // supplies the index.
      theme.roots.push_back(root);
    }
    if (!indexed) return;
    indexIcons(&theme);
    // A copy, because theme is moved away below and the recursion may reallocate themes.
    const std::vector<std::string> parents = theme.inherits;
    chain.push_back(name);
    themes.push_back(std::move(theme));
    // Goes depth first: if A inherits B and C, and B inherits D, the order is A, B, D, C.
    for (const std::string& parent : parents) add(parent, bases, seen);
  }

  // Theme order outranks name order. For {"emblem-important", "dialog-warning"}, a theme with only
  // the second name contributes that one, ahead of a later theme's "emblem-important". Later
  // themes are still collected, to fall back on when files cannot be drawn.
  std::shared_ptr<const ThemedIcon> find(const std::vector<std::string>& names) const {
    ThemedIcon icon;
    for (const Theme& theme : themes) {
      for (const std::string& name : names) {
        auto it = theme.icons.find(name);
        if (it == theme.icons.end()) continue;
        icon.themes.push_back(ThemedIconFiles{name, it->second});
        break;
      }
    }
    if (std::optional<ThemedIconFiles> unthemed = findUnthemed(names)) icon.themes.push_back(std::move(*unthemed));
    if (icon.themes.empty()) return nullptr;
    return std::make_shared<const ThemedIcon>(std::move(icon));
  }

  // Here name order comes first: an earlier name in any folder beats a later name, and within a
  // folder PNG beats SVG.
  std::optional<ThemedIconFiles> findUnthemed(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      if (name.empty() || name.find('/') != std::string::npos) continue;
      for (const std::string& folder : unthemedFolders) {
        for (const char* extension : {".png", ".svg"}) {
          const std::string path = folder + "/" + name + extension;
          if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
            // The size is unknown and left at 0, which iconFilesBySuitability takes as serving no
            // size.
            return ThemedIconFiles{name, {IconFile{path, extension[1] == 's', 0, 0, 0}}};
          }
        }
      }
    }
    return std::nullopt;
  }
};

IconTheme::IconTheme(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
IconTheme::~IconTheme() = default;

const IconTheme& IconTheme::shared() {
  static const IconTheme* theme = [] {
    std::vector<std::string> bases = baseFolders();
    std::vector<std::string> unthemed = bases;
    unthemed.push_back("/usr/share/pixmaps");
    return read(desktopIconThemeName(), bases, unthemed).release();  // lives as long as the process
  }();
  return *theme;
}

std::unique_ptr<IconTheme> IconTheme::read(const std::string& themeName, const std::vector<std::string>& bases,
                                           const std::vector<std::string>& unthemedFolders) {
  auto impl = std::make_unique<Impl>();
  std::set<std::string> seen;
  // A theme already reached through inheritance keeps its earlier place, so the two fixed names
  // below add only what is not yet there.
  impl->add(themeName, bases, &seen);
  impl->add("Adwaita", bases, &seen);
  impl->add("hicolor", bases, &seen);
  impl->unthemedFolders = unthemedFolders;
  return std::make_unique<IconTheme>(std::move(impl));
}

std::shared_ptr<const ThemedIcon> IconTheme::lookup(const std::vector<std::string>& names) const {
  std::string key;
  // Ending each name with a newline keeps lists such as {"a", "bc"} and {"ab", "c"} apart.
  for (const std::string& name : names) key.append(name).push_back('\n');
  {
    MutexLock lock(impl_->mutex);
    auto it = impl_->answers.find(key);
    if (it != impl_->answers.end()) return it->second;
  }
  // The search may touch the disk, so it runs without the lock. Two threads may search for the
  // same names at once; emplace keeps the first answer and both return that one.
  std::shared_ptr<const ThemedIcon> answer = impl_->find(names);
  MutexLock lock(impl_->mutex);
  return impl_->answers.emplace(key, std::move(answer)).first->second;
}

const std::vector<std::string>& IconTheme::chain() const noexcept { return impl_->chain; }

// The pointers lead into icon.files, so they hold only while the icon lives and its list is
// unchanged.
std::vector<const IconFile*> iconFilesBySuitability(const ThemedIconFiles& icon, int pixels) {
  // Lower ranks first; within a rank, larger ones by size from the smallest and the rest
  // from the largest, else in the order the theme lists them.
  auto rank = [pixels](const IconFile& file) {
    const bool serves = file.size > 0 && file.minSize <= pixels && pixels <= file.maxSize;
    if (serves) return file.svg ? 0 : 1;
    if (!file.svg && file.size >= pixels) return 2;
    return file.svg ? 3 : 4;
  };
  std::vector<const IconFile*> files;
  for (const IconFile& file : icon.files) files.push_back(&file);
  std::stable_sort(files.begin(), files.end(), [&](const IconFile* a, const IconFile* b) {
    const int ra = rank(*a), rb = rank(*b);
    if (ra != rb) return ra < rb;
    // The nearest size is scaled least: for 32 pixels, 48 comes before 64 here, and 24 before 16
    // in rank 4.
    if (ra == 2) return a->size < b->size;
    if (ra == 4) return a->size > b->size;
    return false;
  });
  return files;
}

}  // namespace zrkeel::platform::iconservices

/*
 * Works out which local folders vdirsyncer keeps in step, by reading its configuration and saved
 * collections the way it would. foldersVdirsyncerKeeps finds the configuration, splits it into
 * sections, gathers the storages and then walks the pairs, taking folders either from the
 * storage's own path or from the status file. Anything missing or malformed shortens the answer
 * instead of raising an error. Paths are expanded first and have their links resolved last, which
 * is what lets vdirsyncerPairOf compare them as plain text.
 */
#include "platform/eventkit/detail/VdirsyncerPairs.h"

#include <pwd.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/detail/OwnedHandles.h"
#include "platform/eventkit/detail/Environment.h"

namespace zrkeel::platform::eventkit {
namespace {

using Json = nlohmann::json;

// Configurations and status files are a few kilobytes; anything far larger is no
// vdirsyncer file.
constexpr std::streamsize kLargestFile = 1 << 20;

// Absent when the file is missing, too large or not a regular file; an empty file gives an empty
// text instead. A file of exactly 1,048,576 bytes still passes.
std::optional<std::string> readSmallFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestFile) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trimmed(const std::string& s) {
  std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The sections of an INI file as Python's configparser reads vdirsyncer's: "[name]"
// headers, "key = value" or "key: value" with the key in lower case, whole-line comments
// starting with # or ;, and indented lines continuing the value above.
using Section = std::map<std::string, std::string>;
std::map<std::string, Section> readIni(const std::string& text) {
  std::map<std::string, Section> sections;
  // Both pointers lead into the maps being filled. They stay valid as more is added because
  // std::map does not move its elements. A null value means that no entry is open for
  // continuation.
  Section* section = nullptr;
  std::string* value = nullptr;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::string content = trimmed(line);
    if (content.empty()) {
      value = nullptr;
      continue;
    }
    // The open value is left as it is, so an indented line after a comment still continues it; a
    // blank line ends it.
    if (content[0] == '#' || content[0] == ';') continue;
    // An indented line with no value open falls through and is read as a header or a key of its
    // own.
    if ((line[0] == ' ' || line[0] == '\t') && value) {
      *value += "\n" + content;
      continue;
    }
    if (content.front() == '[' && content.back() == ']') {
      // A header that appears twice reopens the same section, and its keys are merged.
      section = &sections[content.substr(1, content.size() - 2)];
      value = nullptr;
      continue;
    }
    // The first of either sign splits, so path: "a=b" gives the key path and the value "a=b" with
    // its quotes.
    std::size_t split = content.find_first_of("=:");
    if (!section || split == std::string::npos) {
      value = nullptr;
      continue;
    }
    std::string key = trimmed(content.substr(0, split));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A repeated key takes the later value. The assignment yields the stored string, which the
    // following indented lines then extend.
    value = &((*section)[key] = trimmed(content.substr(split + 1)));
  }
  return sections;
}

// A value of the configuration, which vdirsyncer reads as JSON; absent when it is
// missing or no JSON (vdirsyncer then refuses the whole configuration).
std::optional<Json> jsonValue(const Section& section, const char* key) {
  // A value written as null is present and tells is_null(), unlike a missing key; pairs depend on
  // that difference. Passing false to parse gives a discarded value for bad text instead of an
  // exception.
  auto it = section.find(key);
  if (it == section.end()) return std::nullopt;
  Json value = Json::parse(it->second, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<std::string> stringValue(const Section& section, const char* key) {
  auto value = jsonValue(section, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Python's os.path.expanduser and os.path.normpath, as vdirsyncer's expand_path does.
std::string expandPath(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p[0] == '~') {
    std::size_t slash = p.find('/');
    // For ~bob/cal the user is bob and the rest /cal. An unknown user leaves the text as it was,
    // which then counts as a relative path.
    std::string user = p.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string rest = slash == std::string::npos ? std::string() : p.substr(slash);
    if (user.empty()) {
      p = userHomeDirectory() + rest;
    } else if (const passwd* pw = ::getpwnam(user.c_str()); pw && pw->pw_dir) {
      p = pw->pw_dir + rest;
    }
  }
  bool absolute = !p.empty() && p[0] == '/';
  std::vector<std::string> parts;
  std::istringstream pieces(p);
  std::string piece;
  while (std::getline(pieces, piece, '/')) {
    if (piece.empty() || piece == ".") continue;
    // So /a/../b gives /b, and /../a gives /a since nothing lies above the root. A relative ../a
    // keeps its dots, as there is no part to take back.
    if (piece == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (piece != ".." || !absolute) {
      parts.push_back(piece);
    }
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

// The path with its links resolved when it exists, else as it is.
std::string resolved(const std::string& path) {
  if (MallocPtr<char> real{::realpath(path.c_str(), nullptr)}) return real.get();
  return path;
}

std::optional<std::string> configurationPath() {
  // A variable set to an empty text counts as unset.
  if (const char* named = std::getenv("VDIRSYNCER_CONFIG"); named && *named) return std::string(named);
  std::string legacy = userHomeDirectory() + "/.vdirsyncer/config";
  struct stat st {};
  if (::stat(legacy.c_str(), &st) == 0) return legacy;
  return userConfigDirectory() + "/vdirsyncer/config";
}

// One side of a pair. The path is set just for a filesystem storage whose expanded path is
// absolute, and a side without one is skipped.
struct Storage {
  std::string type;
  std::optional<std::string> path;  // a filesystem storage's, expanded
};

// The folders of one pair's filesystem side, from the collections discover saved.
void addDiscoveredFolders(const std::string& statusFolder, const std::string& pair, const Storage& local,
                          bool localIsA, bool withServer, std::vector<SyncedFolder>* out) {
  // Relies on local.path being set, which the caller checks.
  auto text = readSmallFile(statusFolder + "/" + pair + ".collections");
  if (!text) return;
  Json status = Json::parse(*text, nullptr, false);
  if (status.is_discarded() || !status.is_object() || !status.contains("collections") ||
      !status["collections"].is_array()) {
    return;
  }
  for (const Json& entry : status["collections"]) {
    // [name, [the a side's arguments, the b side's]]; arguments equal to the storage's
    // own configuration are left out.
    if (!entry.is_array() || entry.size() != 2 || !entry[1].is_array() || entry[1].size() != 2) continue;
    const Json& arguments = entry[1][localIsA ? 0 : 1];
    std::string folder;
    if (arguments.is_object() && arguments.contains("path") && arguments["path"].is_string()) {
      folder = expandPath(arguments["path"].get<std::string>());
    } else if (entry[0].is_string()) {
      // With the storage at /home/me/cal, a collection named work gives /home/me/cal/work. A path
      // among the arguments takes precedence over this.
      folder = *local.path + "/" + entry[0].get<std::string>();
    } else {
      folder = *local.path;
    }
    if (!folder.empty() && folder[0] == '/') out->push_back({resolved(folder), pair, withServer});
  }
}

}  // namespace

std::vector<SyncedFolder> foldersVdirsyncerKeeps() {
  std::vector<SyncedFolder> folders;
  try {
    auto configuration = configurationPath();
    auto text = configuration ? readSmallFile(*configuration) : std::nullopt;
    if (!text) return folders;
    auto sections = readIni(*text);
    // vdirsyncer reads every value as JSON and refuses the whole file for one that is not.
    for (const auto& [name, section] : sections) {
      for (const auto& [key, value] : section) {
        if (Json::parse(value, nullptr, false).is_discarded()) return folders;
      }
    }
    auto general = sections.find("general");
    if (general == sections.end()) return folders;
    auto statusPath = stringValue(general->second, "status_path");
    if (!statusPath) return folders;
    std::string statusFolder = expandPath(*statusPath);
    // A relative status path is taken from the configuration's folder: status beside /etc/v/config
    // becomes /etc/v/status. Indexing the first character is fine because expandPath answers "."
    // rather than an empty text.
    if (statusFolder[0] != '/') {
      statusFolder = expandPath(configuration->substr(0, configuration->find_last_of('/') + 1) + statusFolder);
    }
    // Storages need a pass of their own: the map sorts names, so "pair " sections come before the
    // "storage " ones they refer to.
    std::map<std::string, Storage> storages;
    for (const auto& [name, section] : sections) {
      if (name.rfind("storage ", 0) != 0) continue;
      Storage storage;
      storage.type = stringValue(section, "type").value_or("");
      if (auto path = stringValue(section, "path"); path && storage.type == "filesystem") {
        storage.path = expandPath(*path);
        if ((*storage.path)[0] != '/') storage.path.reset();  // relative to wherever vdirsyncer runs
      }
      storages[name.substr(8)] = storage;
    }
    for (const auto& [name, section] : sections) {
      if (name.rfind("pair ", 0) != 0) continue;
      std::string pair = name.substr(5);
      auto a = storages.find(stringValue(section, "a").value_or(""));
      auto b = storages.find(stringValue(section, "b").value_or(""));
      auto collections = jsonValue(section, "collections");
      if (a == storages.end() || b == storages.end() || !collections) continue;
      // Both sides are tried, so a pair of two filesystem storages adds folders for each.
      for (bool localIsA : {true, false}) {
        const Storage& local = localIsA ? a->second : b->second;
        const Storage& other = localIsA ? b->second : a->second;
        if (!local.path) continue;
        bool withServer = other.type == "caldav" || other.type == "carddav" || other.type == "http";
        // Null means the pair has no collections and the storage's path is itself the calendar;
        // otherwise the folders come from what discover saved.
        if (collections->is_null()) {
          folders.push_back({resolved(*local.path), pair, withServer});
        } else {
          addDiscoveredFolders(statusFolder, pair, local, localIsA, withServer, &folders);
        }
      }
    }
  } catch (const std::exception&) {
    // A configuration vdirsyncer itself would refuse keeps nothing in step.
  }
  return folders;
}

std::optional<SyncedFolder> vdirsyncerPairOf(const std::string& folder, const std::vector<SyncedFolder>& kept) {
  // Resolved like the kept paths, so a folder reached through a link still matches. When several
  // pairs keep it, the first in the list is given.
  std::string wanted = resolved(folder);
  for (const SyncedFolder& k : kept) {
    if (k.path == wanted) return k;
  }
  return std::nullopt;
}

// Reads the configuration and status files again on each call; with many folders to look up, fetch
// the list once and use the other overload.
std::optional<SyncedFolder> vdirsyncerPairOf(const std::string& folder) {
  return vdirsyncerPairOf(folder, foldersVdirsyncerKeeps());
}

}  // namespace zrkeel::platform::eventkit

#pragma once

// Which vdir folders the user's vdirsyncer keeps in step with another storage (a CalDAV
// server, mostly), from its own records: its configuration (the first of
// $VDIRSYNCER_CONFIG, ~/.vdirsyncer/config and $XDG_CONFIG_HOME/vdirsyncer/config, as
// vdirsyncer looks) and, for pairs of several collections, the collections `vdirsyncer
// discover` saved in its status folder (status_path/PAIR.collections). Read anew at
// each call: a few small files. Private to the platform layer.

#include <optional>
#include <string>
#include <vector>

namespace zrkeel::platform::eventkit {

struct SyncedFolder {
  std::string path;  // absolute, links resolved where the folder exists
  std::string pair;  // the [pair NAME] that keeps it
  bool withServer = false;  // the other side is a server (a storage with a url)
};

// Every folder a filesystem storage of a pair stands for: the storage's path for a pair
// of collections = null, else each discovered collection's folder.
std::vector<SyncedFolder> foldersVdirsyncerKeeps();

// The pair that keeps the folder, if one does: among those given, or among those
// vdirsyncer keeps now.
std::optional<SyncedFolder> vdirsyncerPairOf(const std::string& folder, const std::vector<SyncedFolder>& kept);
std::optional<SyncedFolder> vdirsyncerPairOf(const std::string& folder);

}  // namespace zrkeel::platform::eventkit

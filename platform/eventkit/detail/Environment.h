#pragma once

#include <string>

// Where the calendar files and settings live, read from the environment at each call
// (GLib caches its own answers for the life of the process).
namespace zrkeel::platform::eventkit {

std::string userConfigDirectory();  // $XDG_CONFIG_HOME, else ~/.config
std::string userDataDirectory();    // $XDG_DATA_HOME, else ~/.local/share

}  // namespace zrkeel::platform::eventkit

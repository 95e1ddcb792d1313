#pragma once

#include <string>

// Where the calendar files and settings live, read from the environment at each call
// (GLib caches its own answers for the life of the process).
namespace zrkeel::platform::eventkit {

std::string userHomeDirectory();    // $HOME, else the user's entry in the password database
std::string userConfigDirectory();  // $XDG_CONFIG_HOME, else ~/.config
std::string userDataDirectory();    // $XDG_DATA_HOME, else ~/.local/share

// Which sources a store reads its calendars from: ZRKEEL_CALENDAR_SOURCES, a list of
// "folder" and "eds" separated by commas (in any case, spaces around them allowed).
// Unset, empty, or naming neither: both. Other names in the list are ignored.
struct CalendarSources {
  bool folder = true;
  bool eds = true;
};
CalendarSources calendarSourcesSetting();

}  // namespace zrkeel::platform::eventkit

#pragma once
// Where the settings file lives. It is named after the executable and kept
// beside it, so that a copy of the program on a stick carries its own
// settings. A program installed where its user cannot write (under /usr,
// say) keeps them in the user's configuration folder instead, for reading
// and for writing alike, so that a run never reads one file and writes
// another.
#include <string>

namespace corvel {

// The executable's path with everything from the last "." of its file name
// replaced by ".ini"; a file name without "." gets ".ini" appended. A "." in
// a folder name is not an extension and is left alone.
std::string settings_path_beside(const std::string& executable_path);

// $XDG_CONFIG_HOME/corvel/corvel.ini, with ~/.config when XDG_CONFIG_HOME
// is unset, empty or not an absolute path; "" when there is no home folder.
std::string user_settings_path();

// settings_path_beside(executable_path) when the executable's folder can be
// written, otherwise user_settings_path().
std::string choose_settings_path(const std::string& executable_path);

// Creates the folder of path (and its parents) when it is missing, private
// to the user. False when it cannot be made.
bool make_settings_folder(const std::string& path);

}  // namespace corvel

#pragma once
// Where the settings file lives. It is named after the executable and kept
// beside it, so that a copy of the program on a stick carries its own
// settings. An installed program (in a PREFIX/bin folder, /usr/bin or
// ~/.local/bin, say, whoever runs it, root included) and a program whose
// folder its user cannot write keep them in the user's configuration folder
// instead, for reading and for writing alike, so that a run never reads one
// file and writes another and nothing is written among the installed
// programs.
#include <string>

namespace corvel {

// The executable's path with everything from the last "." of its file name
// replaced by ".ini"; a file name without "." gets ".ini" appended. A "." in
// a folder name is not an extension and is left alone.
std::string settings_path_beside(const std::string& executable_path);

// $XDG_CONFIG_HOME/corvel/corvel.ini, with ~/.config when XDG_CONFIG_HOME
// is unset, empty or not an absolute path; "" when there is no home folder.
std::string user_settings_path();

// True for a folder where installed programs live: its name is "bin",
// "sbin" or "games" (PREFIX/bin and the like).
bool is_installed_program_folder(const std::string& folder);

// settings_path_beside(executable_path) when the executable's folder can be
// written and is no installed programs' folder, otherwise
// user_settings_path().
std::string choose_settings_path(const std::string& executable_path);

// Creates the folder of path (and its parents) when it is missing, private
// to the user. False when it cannot be made.
bool make_settings_folder(const std::string& path);

}  // namespace corvel

#pragma once
// Where the program looks for its corpus when it starts. A folder "data"
// beside the executable comes first, as a copied or built program keeps it;
// then the per-user and the system-wide data folders of the desktop
// ($XDG_DATA_HOME/corvel, then each $XDG_DATA_DIRS entry + "/corvel"), as an
// installed program and a lab's shared copy keep it. The glyph font lives in
// "font" beside "data" in whichever root holds it.
#include <string>
#include <vector>

namespace corvel {

struct DataLocation {
  // The folder that holds data/ (and font/); "" when no candidate holds a
  // corpus catalogue.
  std::string root;
  // Every data folder tried, in the order tried (root's data folder last
  // when one was found).
  std::vector<std::string> looked_in;

  bool found() const { return !root.empty(); }
  std::string data_folder() const;       // root + "/data"
  std::string catalogue_path() const;    // root + "/data/Veltar.sdc"
  std::string glyph_font_path() const;   // root + "/font/VTBZ.ttf"
};

// The candidate roots in search order: first_root (skipped when empty), the
// user's data home + "/corvel" and each system data folder + "/corvel". The
// environment is read through get_env so that tests can supply their own;
// relative entries are ignored, as the desktop's base-directory rules say.
using EnvLookup = const char* (*)(const char* name);
std::vector<std::string> data_root_candidates(const std::string& first_root, EnvLookup get_env);

// The first candidate whose data folder holds a regular corpus catalogue.
DataLocation find_data_location(const std::string& first_root, EnvLookup get_env);
// The same with the process environment.
DataLocation find_data_location(const std::string& first_root);

// A message for the user when nothing was found: where the program looked and
// how to make a data folder.
std::string data_not_found_message(const DataLocation& location);

}  // namespace corvel

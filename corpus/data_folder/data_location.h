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
  // The data folder when the user named it (data_location_of); "" when it
  // is root's "data".
  std::string named_data_folder;

  bool found() const { return !root.empty(); }
  std::string data_folder() const;       // root + "/data", or the one named
  std::string catalogue_path() const;    // data_folder() + "/Veltar.sdc"
  std::string glyph_font_path() const;   // root + "/font/VTBZ.ttf"
};

// The candidate roots in search order: first_root (skipped when empty), the
// user's data home + "/corvel" and each system data folder + "/corvel". The
// environment is read through get_env so that tests can supply their own;
// relative entries are ignored, as the desktop's base-directory rules say.
using EnvLookup = const char* (*)(const char* name);
std::vector<std::string> data_root_candidates(const std::string& first_root, EnvLookup get_env);

// The first candidate whose data folder holds something in the corpus
// catalogue's place: a catalogue, or what stands where it should (a FIFO, a
// folder, a link to nothing), which opening it then names.
DataLocation find_data_location(const std::string& first_root, EnvLookup get_env);
// The same with the process environment.
DataLocation find_data_location(const std::string& first_root);

// The data folder the user named (whatever its name): found when it holds
// something in the corpus catalogue's place, as above, with the folder above
// it as root (where font/ lies beside it, as corvel-mkdata writes it).
DataLocation data_location_of(const std::string& data_folder);

// The script that builds and installs the sample data folder, as this
// program's user would run it: the installed one (PREFIX/share/corvel beside
// PREFIX/bin, the executable's folder), else the source tree's for a program
// run from its build tree, else where the package installs it.
std::string sample_data_script(const std::string& executable_folder);

// A message for the user when nothing was found: where the program looked and
// how to make a data folder with `script`.
std::string data_not_found_message(const DataLocation& location, const std::string& script);

}  // namespace corvel

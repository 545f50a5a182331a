#pragma once
// Where the corpus lives: the folder "data" beside the executable. The folder
// of the corpus catalogue is remembered for the life of the process; every
// path built on the data folder (book texts, pictures, the volume list) uses it.
#include <string>

namespace corvel {

// The running executable's full path; "" when the system cannot tell.
std::string executable_path();
// executable_path() up to its last "/".
std::string executable_folder();
// executable folder + "/data/Veltar.sdc".
std::string corpus_catalogue_path();

// Remembers folder_of(catalogue) as the data folder and returns it.
const std::string& remember_data_folder(const std::string& catalogue);
void set_data_folder(const std::string& folder);
// "" until one is remembered.
const std::string& data_folder();

// Creates data folder + "/base" when it does not exist. False when there is
// no data folder or the folder cannot be made.
bool ensure_base_folder();

// The first steps of start-up: the corpus catalogue's path beside the
// executable, its folder remembered as the data folder, and the base folder
// made when missing. Returns the catalogue path (which need not exist).
std::string prepare_data_folder();

}  // namespace corvel

#pragma once
// Where the corpus lives: the folder "data" beside the executable, unless the
// user names another (data_location.h). The data folder is the folder of the
// corpus catalogue; whatever builds a path on it (book texts, pictures, the
// volume list, the base folder) is handed it as a value. Nothing in the
// process remembers one.
#include <string>

namespace corvel {

// The running executable's full path; "" when the system cannot tell.
std::string executable_path();
// executable_path() up to its last "/".
std::string executable_folder();
// executable folder + "/data/Veltar.sdc".
std::string corpus_catalogue_path();

// Creates data_folder + "/base" when it does not exist. False when
// data_folder is "" or does not exist (it is never made here), or base
// cannot be made.
bool ensure_base_folder(const std::string& data_folder);

}  // namespace corvel

#pragma once
// Names of the files that belong to a catalogue, built from its path P.
//
// Paths are native (UTF-8, "/" as separator). Only a "." after the last "/"
// starts an extension, so a dot in a folder name never cuts a path short.
#include <string>

namespace corvel {

// P up to, not including, its last "/"; "" when P has none ("/" for a file
// in the root folder).
std::string folder_of(const std::string& path);
// The text between the last "/" and the last "."; the whole tail when the
// tail has no ".".
std::string stem_of(const std::string& path);
// P up to, not including, the "." of its extension; P itself when it has none.
std::string without_extension(const std::string& path);
// folder + "/" + name; name alone for an empty folder.
std::string in_folder(const std::string& folder, const std::string& name);

// folder(P)/index/stem(P) + suffix + ".ndx" (postings) or ".wdx" (words);
// suffix "" for the full-text index, "Title" and "Author" for the others.
std::string index_posting_file(const std::string& catalogue, const std::string& suffix);
std::string index_word_file(const std::string& catalogue, const std::string& suffix);

std::string text_store_file(const std::string& catalogue);         // P-without-extension + ".sdt"
std::string second_text_store_file(const std::string& catalogue);  // P-without-extension + "TO.sdt"
std::string edition_settings_file(const std::string& catalogue);   // folder(P)/base/stem(P).sds
std::string author_cache_file(const std::string& catalogue);       // folder(P)/base/stem(P).ide
std::string author_catalogue_file(const std::string& catalogue);   // P-without-extension + "Author.sdd"
// data folder + "/BrindleVeltar目錄.txt"
std::string volume_list_file(const std::string& data_folder);

}  // namespace corvel

/*
 * Builds the names of a catalogue's companion files by string work alone, without looking at the
 * disk. folder_of, stem_of and without_extension cut the path, in_folder joins pieces again, and
 * the remaining functions add the fixed subfolder, suffix or extension of one kind of file.
 */
#include "corpus/base/catalogue_paths.h"

namespace corvel {
namespace {
size_t last_separator(const std::string& p) { return p.rfind('/'); }

// Position of the extension's ".", or npos when the last path element has none.
size_t extension_dot(const std::string& p) {
  size_t dot = p.rfind('.');
  size_t sep = last_separator(p);
  if (dot == std::string::npos) return std::string::npos;
  // In "/a.b/c" the last dot is at 2 and the last slash at 4, so the dot belongs to the folder.
  if (sep != std::string::npos && dot < sep) return std::string::npos;
  return dot;
}
}  // namespace

std::string folder_of(const std::string& path) {
  size_t sep = last_separator(path);
  if (sep == std::string::npos) return {};
  if (sep == 0) return "/";
  return path.substr(0, sep);
}

std::string stem_of(const std::string& path) {
  size_t sep = last_separator(path);
  size_t start = sep == std::string::npos ? 0 : sep + 1;
  size_t dot = extension_dot(path);
  if (dot == std::string::npos) return path.substr(start);
  // extension_dot refuses a dot before the last slash, so dot is at least start and the unsigned
  // subtraction cannot wrap.
  return path.substr(start, dot - start);
}

std::string without_extension(const std::string& path) {
  size_t dot = extension_dot(path);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string in_folder(const std::string& folder, const std::string& name) {
  // A bare file name has an empty folder; adding "/" here would turn a relative path into one from
  // the root.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// "/c/T.sdd" with suffix "Title" gives "/c/index/TTitle.ndx".
std::string index_posting_file(const std::string& catalogue, const std::string& suffix) {
  return in_folder(in_folder(folder_of(catalogue), "index"), stem_of(catalogue) + suffix + ".ndx");
}

std::string index_word_file(const std::string& catalogue, const std::string& suffix) {
  return in_folder(in_folder(folder_of(catalogue), "index"), stem_of(catalogue) + suffix + ".wdx");
}

std::string text_store_file(const std::string& catalogue) { return without_extension(catalogue) + ".sdt"; }

std::string second_text_store_file(const std::string& catalogue) { return without_extension(catalogue) + "TO.sdt"; }

std::string edition_settings_file(const std::string& catalogue) {
  return in_folder(in_folder(folder_of(catalogue), "base"), stem_of(catalogue) + ".sds");
}

std::string author_cache_file(const std::string& catalogue) {
  return in_folder(in_folder(folder_of(catalogue), "base"), stem_of(catalogue) + ".ide");
}

std::string author_catalogue_file(const std::string& catalogue) {
  return without_extension(catalogue) + "Author.sdd";
}

std::string volume_list_file(const std::string& data_folder) {
  return in_folder(data_folder, "BrindleVeltar目錄.txt");
}

}  // namespace corvel

#pragma once
// What an exported search result records so that it can be run again and
// give the same rows: the query as typed, the normalised term, the kind of
// search, the folding table, the data folder it ran on and the scope it was
// limited to.
#include <string>
#include <utility>
#include <vector>

namespace corvel {

class DirBase;

// The folding table in use, named by the FNV-1a hash of its entries: two
// builds that fold alike name it alike.
std::string fold_table_id();

// The data folder a catalogue comes from, as "name, built date": the
// catalogue's name and the modification time of its file (UTC, ISO 8601).
// The date is "unknown" when the file cannot be examined.
std::string data_folder_stamp(const DirBase& catalogue);
// The build date alone (YYYY-MM-DD), or "" when unknown.
std::string data_folder_date(const DirBase& catalogue);

struct ReproductionStamp {
  std::string query;  // UTF-8, as typed
  std::string term;   // UTF-8, normalised as the search ran it
  // "full", "title", "author", or "similar --max-diff K" (with " --indels"
  // when they count): the search as corvel-cli is told it.
  std::string kind;
  std::string folding = fold_table_id();
  std::string data;   // data_folder_stamp
  // The scope's terms as corvel-cli's --scope takes them, joined by "; "
  // ("dynasty:唐; author:李白"); "" for every text.
  std::string scope;
  // (name, value) in the order they are written.
  std::vector<std::pair<std::string, std::string>> fields() const {
    return {{"query", query}, {"term", term}, {"kind", kind}, {"folding", folding}, {"data", data}, {"scope", scope}};
  }
};

}  // namespace corvel

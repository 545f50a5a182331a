#pragma once
// The peers' files for one data folder, kept in a work folder (DIR/../peers
// by default) and made once for an export: the export as UTF-8 lines, the
// FTS5 database and the Xapian database, with a stamp naming the export's
// digest and the peers' versions. A benchmark that finds them stamped for
// its export uses them as they are; otherwise they are built afresh.
#include <string>

#include "peers/searchable_export.h"

namespace corvel::bench {

struct PeerIndexes {
  std::string export_path, fts_path, xapian_path, stamp_path;
};
PeerIndexes peer_indexes_in(const std::string& work);

// Builds what is missing or stale (saying so on stdout); false, with *error
// set, when a file cannot be made.
bool keep_peer_indexes(const SearchableExport& texts, const PeerIndexes& files, std::string* error);

}  // namespace corvel::bench

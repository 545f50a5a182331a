#pragma once
// A 組合檢索 query on the corpus catalogue's full-text index, answered as the
// full-text search answers a phrase (catalogue_search.h): every matching
// line in catalogue order with its number of hits (its spans) in the hit
// column, the text and hit counts, the index kept open between searches.
// The lines and stanzas come from the store when the caller has one, else
// from the texts.
//
// Errors as for full_text_search: a status, with the result left as it
// was. A query the index cannot answer soundly (query_search.h) sets
// *refusal and finds nothing.
#include <string>

#include "corpus/index/catalogue_search.h"
#include "query/query_search.h"

namespace corvel {

class DirBase;
class SearchableTextStore;

struct CatalogueQueryOptions {
  const TextScope* scope = nullptr;             // the texts the answer may hold; none: every text
  const SearchableTextStore* store = nullptr;  // the index's store, when the caller keeps one open
  QueryExplain* explain = nullptr;
  std::vector<uint32_t>* line_hits = nullptr;  // each result line's hits, in order, when given
  QueryResult* spans = nullptr;                // the index search's answer with every text's spans, when given
};

IndexStatus query_full_text_search(DirBase& catalogue, const Query& query, CatalogueSearchResult& result,
                                   std::u16string* refusal, const CatalogueQueryOptions& options = {});

}  // namespace corvel

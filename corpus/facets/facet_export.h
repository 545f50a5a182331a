#pragma once
// The statistics of a search as the command line prints them and the
// window exports them: CSV or JSON text in UTF-8 with the reproduction
// stamp of the search, as the result exports carry it (result_export.h).
//
// JSON: one object,
//   {"stamp": {"query", "term", "kind", "folding", "data", "scope"}, "scope_label", "texts",
//    "hits", "rates", "facets": [{"facet", "caption", "groups": [{"name",
//    "detail", "path", "level", "texts", "hits", "characters",
//    "per_million"}]}]}
// where "path" names the group's ancestors and itself joined by " / " (the
// collection tree; the name alone for the other facets), "level" counts
// from 0 at the top, and "characters" and "per_million" are null when the
// sizes are not known ("rates": false).
//
// CSV (RFC 4180): a header row, then one record per group of every facet:
// facet, group, detail, path, level, texts, hits, characters, per_million,
// then the stamp's fields; an unknown size or rate is an empty field. The
// rate is written in the shortest form that reads back as the same double.
#include <string>
#include <string_view>

#include "corpus/facets/facet_counts.h"
#include "corpus/results/reproduction_stamp.h"

namespace corvel {

std::string facets_json(const TextGroups& groups, const SearchFacets& facets, const ReproductionStamp& stamp,
                        std::u16string_view scope_label);
std::string facets_csv(const TextGroups& groups, const SearchFacets& facets, const ReproductionStamp& stamp);

// The group's name with its ancestors', joined by " / ".
std::u16string group_path(const FacetGroups& groups, uint32_t group);
// The shortest decimal form of a rate that reads back as the same double.
std::string rate_text(double per_million);

}  // namespace corvel

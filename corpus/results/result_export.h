#pragma once
// The export of a full-text result: the result list (one row per text) and
// the hits in context (one row per hit), as CSV or JSON text in UTF-8, each
// headed by the reproduction stamp. The command line prints these; the
// window writes them to a file.
//
// CSV: "#" comment lines "# name: value" with the stamp, then a header row,
// then the rows (RFC 4180 quoting: a field holding a comma, a quote or a
// line break is quoted, quotes doubled). JSON: one object,
//   {"stamp": {...}, "term", "texts", "hits",
//    "results": [{"line", "hits", "title", "author", "dynasty"
//                 [, "contexts": [{"label", "left", "match", "right"}]]}]}
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/results/reproduction_stamp.h"

namespace corvel {

class Concordance;
class DirBase;
class TLine;

struct ResultSummary {
  int64_t texts = 0;
  int64_t hits = 0;
};

// columns: line, title, author, dynasty, hits
std::string result_list_csv(const DirBase& catalogue, const std::vector<TLine*>& lines,
                            const ReproductionStamp& stamp);
std::string result_list_json(const DirBase& catalogue, const std::vector<TLine*>& lines,
                             const ReproductionStamp& stamp, ResultSummary counts);
// columns: line, title, author, dynasty, label, left, match, right; rows in
// the concordance's current order.
std::string concordance_csv(const DirBase& catalogue, Concordance& concordance, const ReproductionStamp& stamp);
// The result lines in text order, each with its contexts.
std::string concordance_json(const DirBase& catalogue, Concordance& concordance,
                             const ReproductionStamp& stamp, ResultSummary counts);

// The quoting of one CSV field and of one JSON string (with its quotes).
std::string csv_field(std::string_view utf8);
std::string json_string(std::string_view utf8);

}  // namespace corvel

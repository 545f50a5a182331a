#pragma once
// The export of a full-text result: the result list (one row per text) and
// the hits in context (one row per hit), as CSV or JSON text in UTF-8, each
// carrying the reproduction stamp. The command line prints these; the
// window writes them to a file.
//
// Every row names its text twice: `line_id`, the catalogue line's index
// (0-based, what corvel-cli's --line takes), and `row`, the row number the
// window's grid shows for it (counting from 1).
//
// CSV (RFC 4180): a header row, then one record per row, fields separated
// by commas, records ended by CRLF, a field holding a comma, a quote or a
// line break quoted with its quotes doubled. The stamp's fields (query,
// term, kind, folding, data, scope) are the last columns of every record, so that
// a record keeps its provenance when the sheet is sorted or cut.
//
// JSON: one object,
//   {"stamp": {"query", "term", "kind", "folding", "data", "scope"}, "term", "texts",
//    "hits", "results": [{"row", "line_id", "hits", "title", "author",
//    "dynasty" [, "contexts": [{"row", "label", "left", "match", "right",
//    "place" [, "terms"]}]]}]}
// where a result's "row" is its row in the result grid and a context's
// "row" its row on the hits-in-context page in that page's current order.
// A context's "place" is where its hit lies: "title", "byline" or "body";
// its left or right context ends in kContextStopMark where it stops at the
// heading/body boundary (hit_context.h). A query's hit (a span) has
// "terms": [[offset, length], ...], where in its match its terms stand, in
// characters; the rest of the match lies between them.
// Bytes that are not valid UTF-8 are written as U+FFFD.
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

// Put before a CSV text for spreadsheets that take a file without one for
// the local code page.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// columns: row, line_id, title, author, dynasty, hits, then the stamp's.
std::string result_list_csv(const DirBase& catalogue, const std::vector<TLine*>& lines,
                            const ReproductionStamp& stamp);
std::string result_list_json(const DirBase& catalogue, const std::vector<TLine*>& lines,
                             const ReproductionStamp& stamp, ResultSummary counts);
// columns: row, line_id, title, author, dynasty, label, left, match, right,
// place, then reading (a search in a reading of the variant sites) or form
// (a variant search), then the stamp's; rows in the concordance's current
// order.
std::string concordance_csv(const DirBase& catalogue, Concordance& concordance, const ReproductionStamp& stamp);
// The result lines in text order, each with its contexts (with a reading
// or a form as the CSV has them).
std::string concordance_json(const DirBase& catalogue, Concordance& concordance,
                             const ReproductionStamp& stamp, ResultSummary counts);

// The quoting of one CSV field.
std::string csv_field(std::string_view utf8);

}  // namespace corvel

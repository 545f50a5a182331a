#pragma once
// A parsed query answered from an open full-text index: the texts it
// matches, each with its hits (span_algebra.h defines them).
//
// The plan. The positive terms drive: a conjunction searches its cheapest
// operand first (the phrase search's estimate, read from the word and pair
// files without reading a list) and narrows every later operand's search to
// the texts found so far (the phrase search's scope), so each list after
// the first is read only for candidates; a choice searches every
// alternative within the texts it is asked about; a term with wildcards
// searches its literal pieces the same way and joins them on positions
// (nothing is expanded into words). NOT terms, and terms a conjunction
// never reached, are searched last, narrowed to the texts still in
// question. Then every candidate text is decided on positions: the terms'
// occurrences, with the verse lines and paragraphs where the query asks
// for them, go through the span algebra.
//
// Bounded work: every search is of a term the parser let through
// (query_parser.h gives the limits), each narrowed as above; the spans of
// a text cost a sort of its occurrences. Nothing waits on anything.
//
// Lines and stanzas come from a BoundarySource (query_boundaries.h: the
// searchable-text store, else the texts themselves). A query that needs
// them and has no source, or a text the source cannot answer for, is
// refused with a message: never answered as if the text had no lines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corpus/index/index_status.h"
#include "corpus/index/phrase_search.h"
#include "corpus/index/searchable_text_store.h"
#include "query/query_ast.h"
#include "query/span_algebra.h"

namespace corvel {

class TextIndex;

// Where a text's verse lines and paragraphs are read from.
class BoundarySource {
 public:
  virtual ~BoundarySource() = default;
  // None when it cannot tell for this text.
  virtual std::optional<TextBoundaries> boundaries(uint32_t text) = 0;
  // What it read them from, for the plan ("store", "texts", ...).
  virtual std::string describe() const = 0;
};

// One phrase search of the plan, in the order they ran.
struct QueryStep {
  std::u16string phrase;  // a term, or one literal piece of a term with wildcards
  int32_t term = -1;
  bool negated = false;           // the term stands under a NOT
  std::optional<uint64_t> scope;  // the candidate texts it was narrowed to; none: every text (or the caller's scope)
  uint64_t texts = 0;             // texts it was found in
  PhraseCost cost;                // the estimate the plan ordered by
  PhraseExplain explain;          // the lists it read, estimated and read bytes
  // Found in the candidates' units in the store instead of the index: how
  // many units were compared (explain then reads nothing).
  bool in_store = false;
  uint64_t store_units = 0;
};

struct QueryExplain {
  std::vector<QueryStep> steps;
  uint64_t candidates = 0;       // texts decided on positions
  uint64_t boundary_texts = 0;   // of them, texts whose lines were read
  std::string boundaries_from;   // the source's describe(), when used
  uint64_t estimated_bytes() const;
  uint64_t read_bytes() const;
};

struct QuerySearchOptions {
  const TextScope* scope = nullptr;     // the texts the answer may hold; none: every text
  BoundarySource* boundaries = nullptr;  // needed by LINE, LINES, STANZA, WITHIN(line|stanza)
  // The index's searchable-text store, when the caller has it open: a term
  // asked about a few candidates is then found in their units rather than
  // in its posting lists, where that reads less (a text the store cannot
  // answer for sends the term back to the index). Speed only: the units are
  // the posting file's, place by place.
  const SearchableTextStore* units = nullptr;
  QueryExplain* explain = nullptr;       // filled when given
  bool use_side_data = true;             // as SearchOptions::use_side_data
  bool keep_spans = true;                // false: only each text's number of hits
};

struct QueryResult {
  IndexStatus status = IndexStatus::Ok;
  // Set when the query could not be answered soundly (lines asked for and
  // none to be had); texts are then empty.
  std::u16string refusal;
  std::vector<uint32_t> texts;  // ascending
  std::vector<uint32_t> hits;   // per text, its number of spans
  // Per text its spans, texts[k]'s at spans[span_at[k] .. span_at[k + 1])
  // (empty unless keep_spans).
  std::vector<uint32_t> span_at;
  std::vector<Span> spans;
  int64_t hit_count = 0;
  bool ok() const { return status == IndexStatus::Ok && refusal.empty(); }
};

QueryResult search_query(TextIndex& index, const Query& query, const QuerySearchOptions& options = {});

// The refusal of a query that needs lines without a source for them.
std::u16string boundaries_refusal();

}  // namespace corvel

#pragma once
// The in-process peers of the benchmark, each built once from the export
// and searched with every match walked: the texts that hold a phrase and
// its overlapping occurrences in each, the answer Corvel gives.
//
//   Fts5Peer    SQLite FTS5 with the trigram tokenizer (case-sensitive, so
//               that it folds nothing the export has not folded); phrases of
//               three units and more by MATCH, each row's phrase instances
//               counted by an auxiliary function; shorter ones by the LIKE
//               scan that a user of a trigram table has to write, each
//               row's occurrences counted in its text.
// Both also answer the two-phrase questions of query_bench
// (peers/pair_questions.h).
//
//   XapianPeer  Xapian with the terms of its CJK n-gram mode: every unit a
//               term with its position, every two adjacent units a term
//               without one. Its term generator's mode is not used as such
//               because it drops the units it does not take for CJK (the
//               private-use ones among them) and closes the gap in the
//               positions, which makes phrases match across them. One unit:
//               the unit's list; two: the pair's list (its wdf counts the
//               occurrences); more: the pairs ANDed with the phrase of the
//               units, each match's occurrences counted from the units'
//               positions.
#include <memory>
#include <string>
#include <string_view>

#include "peers/pair_questions.h"
#include "peers/searchable_export.h"

namespace corvel::bench {

class Fts5Peer {
 public:
  Fts5Peer();
  ~Fts5Peer();
  // Builds the database at `path` from the export (replacing what is there).
  static bool build(const std::string& path, const SearchableExport& texts, std::string* error);
  bool open(const std::string& path, std::string* error);
  // Every matching row walked; `units` as the export holds it.
  Counts search(std::u16string_view units);
  // The texts answering a two-phrase question (phrases of three units or
  // more), by MATCH with AND, OR, NOT or NEAR(); NEAR's candidates are
  // checked in their text, as its trigram tokens count distance in tokens
  // and let overlapping phrases meet.
  int64_t texts_matching(const PairQuestion& q);
  static std::string version();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class XapianPeer {
 public:
  XapianPeer();
  ~XapianPeer();
  static bool build(const std::string& path, const SearchableExport& texts, std::string* error);
  bool open(const std::string& path, std::string* error);
  Counts search(std::u16string_view units);
  // The texts answering a two-phrase question, by OP_AND, OP_OR,
  // OP_AND_NOT of the phrases, and for NEAR OP_NEAR over their units ANDed
  // with both phrases, each candidate checked on its positions.
  int64_t texts_matching(const PairQuestion& q);
  static std::string version();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace corvel::bench

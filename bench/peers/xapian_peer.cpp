/*
 * Keeps the export's texts in an on-disk Xapian database, one document a text, and answers phrase
 * and phrase-pair questions from it. Texts and phrases are cut into terms by the same unit_terms,
 * so a query's terms are spelled as the index spells them. Single units are indexed with
 * positions, adjacent pairs with a count alone. Phrases of one or two units are therefore answered
 * from counts, while longer ones take a Boolean query for the candidate texts and then a walk over
 * unit positions. build writes the database; open has to come before search and texts_matching,
 * which both read it through state_.
 */
#include <xapian.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "peers/peer_engines.h"
#include "text/utf16.h"

namespace corvel::bench {
namespace {

// Keeps order and repeats: terms[i] is the unit at offset i, which the position arithmetic below
// relies on.
std::vector<std::string> unit_terms(std::u16string_view units) {
  std::vector<std::string> terms;
  for (char32_t c : code_points(units)) {
    std::u16string one;
    append_code_point(one, c);
    terms.push_back(to_utf8(one));
  }
  return terms;
}

// A phrase as the phrase search asks for it: its pairs' terms ANDed with
// the phrase of its units (one unit: its term).
Xapian::Query phrase_query(const std::vector<std::string>& terms) {
  if (terms.size() == 1) return Xapian::Query(terms[0]);
  // Every text holding the phrase holds each of its pairs, so the pair terms narrow the candidates
  // without losing a match. The set drops repeats: "aaaa" asks for "aa" once.
  std::vector<Xapian::Query> parts;
  std::set<std::string> pairs;
  for (size_t i = 0; i + 1 < terms.size(); ++i)
    if (pairs.insert(terms[i] + terms[i + 1]).second) parts.emplace_back(terms[i] + terms[i + 1]);
  // Two units need no phrase operator, since their pair term already says that they are adjacent.
  // The window equals the number of units, which leaves no room for a gap.
  if (terms.size() > 2)
    parts.emplace_back(Xapian::Query::OP_PHRASE, terms.begin(), terms.end(), static_cast<Xapian::termcount>(terms.size()));
  return Xapian::Query(Xapian::Query::OP_AND, parts.begin(), parts.end());
}

}  // namespace

struct XapianPeer::State {
  Xapian::Database db;
};

// Defined below State, so that the pointer's deleter sees a complete type.
XapianPeer::XapianPeer() = default;
XapianPeer::~XapianPeer() = default;

std::string XapianPeer::version() { return std::string("Xapian ") + Xapian::version_string(); }

bool XapianPeer::build(const std::string& path, const SearchableExport& texts, std::string* error) {
  namespace fs = std::filesystem;
  const std::string loose = path + ".building", compacted = path + ".compacted";
  try {
    // Clears what an interrupted build may have left; an absent folder is no error here.
    fs::remove_all(loose);
    fs::remove_all(compacted);
    {
      Xapian::WritableDatabase db(loose, Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_BACKEND_GLASS);
      for (size_t k = 0; k < texts.text_count(); ++k) {
        const std::vector<std::string> terms = unit_terms(texts.text(k));
        Xapian::Document doc;
        for (size_t i = 0; i < terms.size(); ++i) {
          // Positions count from 1. Each call also raises the term's wdf, so a text "aaa" gives
          // "a" a wdf of 3 and the pair "aa" a wdf of 2, overlaps included. search sums these as
          // hits.
          doc.add_posting(terms[i], static_cast<Xapian::termpos>(i + 1));
          if (i + 1 < terms.size()) doc.add_term(terms[i] + terms[i + 1]);
        }
        db.add_document(doc);  // document k + 1, terms or none
      }
      // Committed and closed before the compaction, which opens the folder anew and reads what is
      // on disk.
      db.commit();
    }
    // Compacted: the database at its fastest for reading.
    Xapian::Database(loose).compact(compacted);
    fs::remove_all(loose);
    // The former index goes only once the compacted one is complete, so a Xapian error before this
    // leaves it in place. It must go before the rename, which cannot replace a folder that has
    // files in it.
    fs::remove_all(path);
    fs::rename(compacted, path);
  } catch (const Xapian::Error& e) {
    *error = "Xapian: " + e.get_description();
    return false;
  }
  return true;
}

bool XapianPeer::open(const std::string& path, std::string* error) {
  try {
    // Replaced before the database is opened: after a failure state_ holds an empty database, not
    // the one opened earlier.
    state_ = std::make_unique<State>();
    state_->db = Xapian::Database(path);
  } catch (const Xapian::Error& e) {
    *error = "Xapian: " + e.get_description();
    return false;
  }
  return true;
}

Counts XapianPeer::search(std::u16string_view units) {
  Counts counts;
  const std::vector<std::string> terms = unit_terms(units);
  if (terms.empty()) return counts;
  Xapian::Database& db = state_->db;
  if (terms.size() <= 2) {
    // A unit's wdf is its number of positions; a pair's, its number of
    // occurrences.
    const std::string term = terms.size() == 1 ? terms[0] : terms[0] + terms[1];
    for (auto it = db.postlist_begin(term); it != db.postlist_end(term); ++it) {
      ++counts.texts;
      counts.hits += it.get_wdf();
    }
    return counts;
  }
  std::vector<Xapian::Query> parts;
  std::set<std::string> pairs;
  for (size_t i = 0; i + 1 < terms.size(); ++i)
    if (pairs.insert(terms[i] + terms[i + 1]).second) parts.emplace_back(terms[i] + terms[i + 1]);
  parts.emplace_back(Xapian::Query::OP_PHRASE, terms.begin(), terms.end(), static_cast<Xapian::termcount>(terms.size()));
  Xapian::Enquire enquire(db);
  enquire.set_query(Xapian::Query(Xapian::Query::OP_AND, parts.begin(), parts.end()));
  // No ranking is wanted, so no weights are computed.
  enquire.set_weighting_scheme(Xapian::BoolWeight());
  enquire.set_docid_order(Xapian::Enquire::ASCENDING);
  // The limit is the number of documents, so no match is cut off.
  const Xapian::MSet matches = enquire.get_mset(0, db.get_doccount());
  // Each match's occurrences: the positions p of the first unit for which
  // unit i is at p + i, for every i.
  std::map<std::string, std::vector<Xapian::termpos>> positions;
  for (auto m = matches.begin(); m != matches.end(); ++m) {
    const Xapian::docid doc = *m;
    // Lists belong to one document; left in place, they would make try_emplace skip reading the
    // next document's.
    positions.clear();
    for (const std::string& t : terms) {
      auto [it, added] = positions.try_emplace(t);
      if (added)
        for (auto p = db.positionlist_begin(doc, t); p != db.positionlist_end(doc, t); ++p) it->second.push_back(*p);
    }
    // The reference stays valid in the loop below: every term is already a key, and a map's nodes
    // do not move.
    const std::vector<Xapian::termpos>& first = positions[terms[0]];
    for (Xapian::termpos p : first) {
      bool whole = true;
      for (size_t i = 1; i < terms.size() && whole; ++i) {
        const std::vector<Xapian::termpos>& at = positions[terms[i]];
        // Position lists come in ascending order, as the binary search needs. For "aba" in
        // "ababa", a is at 1, 3, 5 and b at 2, 4: starts 1 and 3 hold, 5 fails for want of b at 6,
        // so 2 hits.
        whole = std::binary_search(at.begin(), at.end(), p + static_cast<Xapian::termpos>(i));
      }
      counts.hits += whole;
    }
    ++counts.texts;
  }
  return counts;
}

// AND, OR and NOT are settled by the query alone. For NEAR the query only proposes texts, and the
// phrases' start positions decide.
int64_t XapianPeer::texts_matching(const PairQuestion& q) {
  Xapian::Database& db = state_->db;
  const std::vector<std::string> a = unit_terms(q.a), b = unit_terms(q.b);
  const Xapian::Query pa = phrase_query(a), pb = phrase_query(b);
  Xapian::Query query;
  switch (q.kind) {
    case PairQuestion::Kind::kAnd: query = Xapian::Query(Xapian::Query::OP_AND, pa, pb); break;
    case PairQuestion::Kind::kOr: query = Xapian::Query(Xapian::Query::OP_OR, pa, pb); break;
    case PairQuestion::Kind::kNot: query = Xapian::Query(Xapian::Query::OP_AND_NOT, pa, pb); break;
    case PairQuestion::Kind::kNear: {
      // Every unit of both within a window as wide as the two phrases and
      // the units between; the phrases themselves, and then the positions.
      std::set<std::string> distinct(a.begin(), a.end());
      distinct.insert(b.begin(), b.end());
      // With phrases of 2 and 3 units and a distance of 4 the window is 9: a at 1 lets b start at
      // 7 at the latest and end at 9. NEAR ignores order, so it covers b before a too.
      const Xapian::termcount window = static_cast<Xapian::termcount>(a.size() + b.size() + q.distance);
      const Xapian::Query near(Xapian::Query::OP_NEAR, distinct.begin(), distinct.end(), window);
      const std::vector<Xapian::Query> all = {pa, pb, near};
      query = Xapian::Query(Xapian::Query::OP_AND, all.begin(), all.end());
      break;
    }
  }
  Xapian::Enquire enquire(db);
  enquire.set_query(query);
  enquire.set_weighting_scheme(Xapian::BoolWeight());
  enquire.set_docid_order(Xapian::Enquire::ASCENDING);
  const Xapian::MSet matches = enquire.get_mset(0, db.get_doccount());
  if (q.kind != PairQuestion::Kind::kNear) return static_cast<int64_t>(matches.size());
  // A phrase occurs at p when its unit i is at p + i for every i.
  auto starts = [&](Xapian::docid doc, const std::vector<std::string>& terms) {
    std::map<std::string, std::vector<Xapian::termpos>> positions;
    for (const std::string& t : terms) {
      auto [it, added] = positions.try_emplace(t);
      if (added)
        for (auto p = db.positionlist_begin(doc, t); p != db.positionlist_end(doc, t); ++p) it->second.push_back(*p);
    }
    std::vector<uint32_t> out;
    for (Xapian::termpos p : positions[terms[0]]) {
      bool whole = true;
      for (size_t i = 1; i < terms.size() && whole; ++i) {
        const std::vector<Xapian::termpos>& at = positions[terms[i]];
        whole = std::binary_search(at.begin(), at.end(), p + static_cast<Xapian::termpos>(i));
      }
      if (whole) out.push_back(p);
    }
    return out;
  };
  int64_t texts = 0;
  const uint32_t la = static_cast<uint32_t>(a.size()), lb = static_cast<uint32_t>(b.size());
  for (auto m = matches.begin(); m != matches.end(); ++m) {
    const std::vector<uint32_t> xs = starts(*m, a), ys = starts(*m, b);
    bool near = false;
    // The distance is the number of units between the end of one phrase and the start of the
    // other, in either order: with la 2, x 5 and y 9 it is 2. Adjacent phrases are at 0 and
    // overlapping ones do not count. Each comparison comes before its subtraction because the
    // unsigned difference would otherwise wrap.
    for (uint32_t x : xs)
      for (uint32_t y : ys)
        near = near || (x + la <= y && y - (x + la) <= q.distance) || (y + lb <= x && x - (y + lb) <= q.distance);
    // A text counts once, however many pairs of occurrences are near.
    texts += near;
  }
  return texts;
}

}  // namespace corvel::bench

#include <xapian.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "peers/peer_engines.h"
#include "text/utf16.h"

namespace corvel::bench {
namespace {

std::vector<std::string> unit_terms(std::u16string_view units) {
  std::vector<std::string> terms;
  for (char32_t c : code_points(units)) {
    std::u16string one;
    append_code_point(one, c);
    terms.push_back(to_utf8(one));
  }
  return terms;
}

}  // namespace

struct XapianPeer::State {
  Xapian::Database db;
};

XapianPeer::XapianPeer() = default;
XapianPeer::~XapianPeer() = default;

std::string XapianPeer::version() { return std::string("Xapian ") + Xapian::version_string(); }

bool XapianPeer::build(const std::string& path, const SearchableExport& texts, std::string* error) {
  namespace fs = std::filesystem;
  const std::string loose = path + ".building", compacted = path + ".compacted";
  try {
    fs::remove_all(loose);
    fs::remove_all(compacted);
    {
      Xapian::WritableDatabase db(loose, Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_BACKEND_GLASS);
      for (size_t k = 0; k < texts.text_count(); ++k) {
        const std::vector<std::string> terms = unit_terms(texts.text(k));
        Xapian::Document doc;
        for (size_t i = 0; i < terms.size(); ++i) {
          doc.add_posting(terms[i], static_cast<Xapian::termpos>(i + 1));
          if (i + 1 < terms.size()) doc.add_term(terms[i] + terms[i + 1]);
        }
        db.add_document(doc);  // document k + 1, terms or none
      }
      db.commit();
    }
    // Compacted: the database at its fastest for reading.
    Xapian::Database(loose).compact(compacted);
    fs::remove_all(loose);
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
  enquire.set_weighting_scheme(Xapian::BoolWeight());
  enquire.set_docid_order(Xapian::Enquire::ASCENDING);
  const Xapian::MSet matches = enquire.get_mset(0, db.get_doccount());
  // Each match's occurrences: the positions p of the first unit for which
  // unit i is at p + i, for every i.
  std::map<std::string, std::vector<Xapian::termpos>> positions;
  for (auto m = matches.begin(); m != matches.end(); ++m) {
    const Xapian::docid doc = *m;
    positions.clear();
    for (const std::string& t : terms) {
      auto [it, added] = positions.try_emplace(t);
      if (added)
        for (auto p = db.positionlist_begin(doc, t); p != db.positionlist_end(doc, t); ++p) it->second.push_back(*p);
    }
    const std::vector<Xapian::termpos>& first = positions[terms[0]];
    for (Xapian::termpos p : first) {
      bool whole = true;
      for (size_t i = 1; i < terms.size() && whole; ++i) {
        const std::vector<Xapian::termpos>& at = positions[terms[i]];
        whole = std::binary_search(at.begin(), at.end(), p + static_cast<Xapian::termpos>(i));
      }
      counts.hits += whole;
    }
    ++counts.texts;
  }
  return counts;
}

}  // namespace corvel::bench

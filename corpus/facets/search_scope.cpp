/*
 * Works out which corpus lines a search is limited to, from terms such as author:NAME or line:12.
 * parse_scope_term only checks the form; names and line indices are looked up when resolve_scope
 * turns each term into a set of lines and intersects the sets. A name that finds nothing comes
 * back as an error with any near names. The last two functions carry a corpus scope over to the
 * author catalogue: the first builds a map of line numbers, the second applies it.
 */
#include "corpus/facets/search_scope.h"

#include <algorithm>
#include <bit>
#include <set>
#include <tuple>

#include "corpus/authors/author_build.h"
#include "corpus/authors/author_parse.h"
#include "text/fold.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel {
namespace {

constexpr size_t kNearNames = 8;

// A set of line indices as one bit per line.
struct LineBits {
  std::vector<uint64_t> words;
  explicit LineBits(size_t lines) : words((lines + 63) / 64, 0) {}
  void add(size_t line) {
    // An index past the last word is dropped rather than written out of bounds.
    if (line / 64 < words.size()) words[line / 64] |= uint64_t{1} << (line % 64);
  }
  // Both sets must be made for the same number of lines, as the other's words are read by this
  // set's count; resolve_scope sizes them all from line_count().
  void intersect(const LineBits& other) {
    for (size_t w = 0; w < words.size(); ++w) words[w] &= other.words[w];
  }
  uint32_t count() const {
    uint32_t n = 0;
    for (uint64_t w : words) n += static_cast<uint32_t>(std::popcount(w));
    return n;
  }
};

// Every line at or below e, depth first.
void add_subtree(const TElement* top, LineBits& bits) {
  // An explicit stack keeps a deep tree off the call stack, and the visit limit ends the walk even
  // if elements led back to each other. top must not be null.
  std::vector<const TElement*> stack{top};
  size_t visits = 0;
  while (!stack.empty() && visits++ < (size_t{1} << 26)) {
    const TElement* e = stack.back();
    stack.pop_back();
    if (e->kind() == kLineKind && e->index() >= 0) bits.add(static_cast<size_t>(e->index()));
    for (int i = e->child_count() - 1; i >= 0; --i)
      if (const TElement* c = e->child(i)) stack.push_back(c);
  }
}

void add_lines(const std::vector<TLine*>& lines, LineBits& bits) {
  for (const TLine* l : lines)
    if (l && l->index() >= 0) bits.add(static_cast<size_t>(l->index()));
}

size_t edit_distance(std::u16string_view a, std::u16string_view b) {
  // One row of the Levenshtein table is kept. After round i, row[j] is the cost of turning the
  // first i UTF-16 units of a into the first j of b.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // The value up and to the left, saved before its cell is overwritten.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The names nearest to `wanted` (both folded): by edit distance, then
// those that hold it or that it holds, then by how far their lengths
// differ; at most kNearNames, none farther than half the longer name.
std::vector<std::u16string> near_names(std::u16string_view wanted, const std::vector<std::u16string>& names) {
  const std::u16string w = fold(wanted);
  struct Scored {
    size_t distance, length_gap;
    bool apart;
    std::u16string name;
  };
  std::vector<Scored> scored;
  std::set<std::u16string> seen;
  for (const std::u16string& name : names) {
    // Only the same stored spelling is a duplicate; two spellings that fold alike can both be
    // listed.
    if (name.empty() || !seen.insert(name).second) continue;
    const std::u16string f = fold(name);
    const size_t d = edit_distance(w, f);
    // For two names of 2 units, one difference is kept (2 > 2 is false) and two are dropped (4 >
    // 2).
    if (d * 2 > std::max(w.size(), f.size())) continue;
    const bool apart = f.find(w) == std::u16string::npos && w.find(f) == std::u16string::npos;
    scored.push_back({d, f.size() > w.size() ? f.size() - w.size() : w.size() - f.size(), apart, name});
  }
  // False sorts before true, so names that hold one another lead among equal distances. The sort
  // is stable: full ties stay in the order given.
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    return std::tie(a.distance, a.apart, a.length_gap) < std::tie(b.distance, b.apart, b.length_gap);
  });
  std::vector<std::u16string> out;
  for (size_t i = 0; i < scored.size() && out.size() < kNearNames; ++i) out.push_back(scored[i].name);
  return out;
}

// The near names go into the message and also stay in e.near as separate strings.
ScopeError unknown(std::string what, std::u16string_view name, const std::vector<std::u16string>& names) {
  ScopeError e;
  e.near = near_names(name, names);
  e.message = "no " + what + " is named " + to_utf8(name);
  if (e.near.empty()) {
    e.message += " (nothing near it either)";
  } else {
    e.message += "; near names: ";
    for (size_t i = 0; i < e.near.size(); ++i) e.message += (i ? ", " : "") + to_utf8(e.near[i]);
  }
  return e;
}

// The plain comparison comes first only to spare folding equal names.
bool same_name(std::u16string_view a, std::u16string_view b) { return a == b || fold(a) == fold(b); }

// The lines of one term; an error when it names nothing.
std::optional<ScopeError> lines_of_term(const DirBase& corpus, const ScopeTerm& term, LineBits& bits) {
  // bits is touched only once the term has named something, so an error leaves it as it was. A
  // name that is found but has no lines gives an empty set, not an error.
  switch (term.kind) {
    case ScopeKind::kLine: {
      const TLine* line = corpus.line(term.line);
      if (!line) {
        return ScopeError{"no line " + std::to_string(term.line) + " in the catalogue (lines 0 to " +
                              std::to_string(corpus.line_count() - 1) + ")",
                          {}};
      }
      add_subtree(line, bits);
      return std::nullopt;
    }
    case ScopeKind::kCollection: {
      // A term that carries a tree node is settled by that node alone and its name is not looked
      // at, so one of several nodes with the same name can be meant.
      if (term.element.kind >= 0) {
        const TElement* e = corpus.element(term.element.kind, term.element.index);
        if (!e) return ScopeError{"the tree node named for the scope is not in the catalogue", {}};
        add_subtree(e, bits);
        return std::nullopt;
      }
      std::vector<std::u16string> names;
      bool found = false;
      // A pass does not stop at its first match: the lines of all parts and books with the name
      // are joined. The names for the error are gathered in the first pass alone, which always
      // runs.
      for (int pass = 0; pass < 2 && !found; ++pass) {
        // Exactly as stored first; folded only when nothing matched so.
        for (int p = 0; p < corpus.part_count(); ++p) {
          const TPart* part = corpus.part(p);
          if (!part) continue;
          if (pass == 0) names.push_back(part->name());
          if (pass == 0 ? part->name() == term.name : same_name(part->name(), term.name)) {
            add_subtree(part, bits);
            found = true;
          }
        }
        for (int b = 0; b < corpus.book_count(); ++b) {
          const TBook* book = corpus.book(b);
          if (!book) continue;
          if (pass == 0) names.push_back(book->name());
          if (pass == 0 ? book->name() == term.name : same_name(book->name(), term.name)) {
            add_subtree(book, bits);
            found = true;
          }
        }
      }
      if (!found) return unknown("collection or book", term.name, names);
      return std::nullopt;
    }
    case ScopeKind::kDynasty: {
      const AuthorTable& table = corpus.author_table();
      const YearsMode mode = corpus.years_mode() == kMulYears ? kMulYears : kSimpleYears;
      const std::u16string normalised = normalise_dynasty(term.name, mode);
      std::vector<std::u16string> names;
      bool found = false;
      for (const DynastyEntry& d : table.dynasties) {
        names.push_back(d.name);
        // Exact, normalised and folded matches count side by side here, and the lines of all
        // dynasties that match are joined.
        if (d.name == term.name || d.name == normalised || same_name(d.name, term.name)) {
          for (const AuthorEntry& a : d.authors) add_lines(a.lines, bits);
          found = true;
        }
      }
      if (!found) return unknown("dynasty", term.name, names);
      return std::nullopt;
    }
    case ScopeKind::kAuthor: {
      const AuthorTable& table = corpus.author_table();
      std::vector<std::u16string> names;
      // The same name may stand under several dynasties; the set has each spelling looked up once.
      std::set<std::u16string> matched;
      for (const DynastyEntry& d : table.dynasties)
        for (const AuthorEntry& a : d.authors) {
          names.push_back(a.name);
          if (a.name == term.name) matched.insert(a.name);
        }
      // Folded matches are tried only when no name fits exactly, and may bring in several
      // spellings.
      if (matched.empty())
        for (const std::u16string& n : names)
          if (same_name(n, term.name)) matched.insert(n);
      if (matched.empty()) return unknown("author", term.name, names);
      for (const std::u16string& n : matched) add_lines(corpus.lines_of_author(n), bits);
      return std::nullopt;
    }
  }
  return ScopeError{"unknown scope kind", {}};
}

}  // namespace

std::optional<ScopeTerm> parse_scope_term(std::u16string_view text, std::string* error) {
  // Split at the first colon, so a name may itself hold one: author:A:B names A:B. Nothing is
  // trimmed, and error is written only on failure.
  const size_t colon = text.find(u':');
  auto fail = [&](std::string why) -> std::optional<ScopeTerm> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (colon == std::u16string_view::npos)
    return fail("a scope is collection:NAME, line:L, dynasty:NAME or author:NAME, not '" + to_utf8(text) + "'");
  const std::u16string_view kind = text.substr(0, colon), value = text.substr(colon + 1);
  if (value.empty()) return fail("the scope '" + to_utf8(text) + "' names nothing after its colon");
  ScopeTerm term;
  if (kind == u"collection") {
    term.kind = ScopeKind::kCollection;
  } else if (kind == u"dynasty") {
    term.kind = ScopeKind::kDynasty;
  } else if (kind == u"author") {
    term.kind = ScopeKind::kAuthor;
  } else if (kind == u"line") {
    term.kind = ScopeKind::kLine;
    long long n = 0;
    for (char16_t c : value) {
      // At most nine digits, so n stays at or below 999999999 and fits an int. Whether the line
      // exists is settled in resolve_scope.
      if (c < u'0' || c > u'9' || value.size() > 9) return fail("line: takes a line index (digits only), not '" + to_utf8(value) + "'");
      n = n * 10 + (c - u'0');
    }
    term.line = static_cast<int>(n);
    return term;
  } else {
    return fail("unknown scope kind '" + to_utf8(kind) + "' (collection, line, dynasty or author)");
  }
  term.name = std::u16string(value);
  return term;
}

// Empty when the line or tree node is not in the catalogue.
std::u16string scope_term_label(const DirBase& corpus, const ScopeTerm& term) {
  if (term.kind == ScopeKind::kLine) {
    const TLine* line = corpus.line(term.line);
    return line ? plain_text_title(corpus, *line) : std::u16string();
  }
  if (term.kind == ScopeKind::kCollection && term.element.kind >= 0) {
    const TElement* e = corpus.element(term.element.kind, term.element.index);
    return e ? e->name() : std::u16string();
  }
  return term.name;
}

std::u16string scope_term_text(const DirBase& corpus, const ScopeTerm& term) {
  // The form parse_scope_term reads. A tree node is written by its name, so the text read back
  // means the parts and books of that name, not that one node.
  switch (term.kind) {
    case ScopeKind::kLine: return u"line:" + from_utf8(std::to_string(term.line));
    case ScopeKind::kDynasty: return u"dynasty:" + term.name;
    case ScopeKind::kAuthor: return u"author:" + term.name;
    case ScopeKind::kCollection: return u"collection:" + scope_term_label(corpus, term);
  }
  return {};
}

std::u16string scope_terms_text(const DirBase& corpus, std::span<const ScopeTerm> terms) {
  std::u16string out;
  for (const ScopeTerm& t : terms) out += (out.empty() ? u"" : u"; ") + scope_term_text(corpus, t);
  return out;
}

std::variant<ResolvedScope, ScopeError> resolve_scope(const DirBase& corpus, std::span<const ScopeTerm> terms) {
  ResolvedScope out;
  // No terms gives a default ResolvedScope, not an error.
  if (terms.empty()) return out;
  const size_t lines = static_cast<size_t>(corpus.line_count());
  std::optional<LineBits> all;
  for (const ScopeTerm& term : terms) {
    LineBits bits(lines);
    // The first term that names nothing ends the work; no partial scope is returned.
    if (std::optional<ScopeError> e = lines_of_term(corpus, term, bits)) return *e;
    if (all) all->intersect(bits);
    else all = std::move(bits);
    if (!out.label.empty()) out.label += u" · ";
    out.label += scope_term_label(corpus, term);
  }
  out.line_count = all->count();
  out.scope = TextScope::of_bits(all->words);
  return out;
}

// Slot i holds the corpus line that line i of the author catalogue names in its value 2, or -1
// when that value is empty or not a plain number.
std::vector<int32_t> corpus_lines_of_author_catalogue(const DirBase& author_catalogue) {
  std::vector<int32_t> out(static_cast<size_t>(author_catalogue.line_count()), -1);
  bool any = false;
  for (int i = 0; i < author_catalogue.line_count(); ++i) {
    const TLine* line = author_catalogue.line(i);
    if (!line) continue;
    const std::u16string_view v = line->value_or_empty(2);
    // Nine digits fit in an int32_t; a longer value leaves the slot at -1.
    if (v.empty() || v.size() > 9) continue;
    int32_t n = 0;
    bool digits = true;
    for (char16_t c : v) {
      if (c < u'0' || c > u'9') {
        digits = false;
        break;
      }
      n = n * 10 + (c - u'0');
    }
    if (!digits) continue;
    out[static_cast<size_t>(i)] = n;
    any = true;
  }
  // An empty result tells a catalogue with no such numbers from one where only some lines lack
  // them.
  if (!any) out.clear();
  return out;
}

TextScope scope_for_author_catalogue(const TextScope& corpus_scope, std::span<const int32_t> corpus_line_of) {
  // A scope of everything needs no map, so it is passed on even when the map is empty.
  if (corpus_scope.everything()) return corpus_scope;
  std::vector<uint64_t> bits((corpus_line_of.size() + 63) / 64, 0);
  for (size_t i = 0; i < corpus_line_of.size(); ++i) {
    const int32_t line = corpus_line_of[i];
    if (line >= 0 && corpus_scope.contains(static_cast<uint32_t>(line))) bits[i / 64] |= uint64_t{1} << (i % 64);
  }
  return TextScope::of_bits(bits);
}

}  // namespace corvel

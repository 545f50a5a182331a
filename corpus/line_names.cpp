/*
 * Names a hit line by combining its own columns with those of its text-level line, found by
 * walking back through the catalogue. Titles and attribution share that one walk, so they agree on
 * which text a line belongs to. Each has a fallback for a missing column, value or text-level
 * line.
 */
#include "corpus/line_names.h"

#include "corpus/author_parse.h"
#include "corpus/dir_base.h"
#include "text/element.h"

namespace corvel {
namespace {

// The walk starts at the line itself, which may be its own text-level line. Callers detect that by
// address, so line must be the directory's own object: a copy would get its title appended twice.
const TLine* text_level_line(const DirBase& directory, const TLine& line) {
  for (int i = line.index(); i >= 0; --i) {
    const TLine* l = directory.line(i);
    if (!l) break;
    std::u16string first = DirBase::column_value(*l, 0);
    if (!first.empty() && first[0] == u'C') return l;
  }
  return nullptr;
}

}  // namespace

std::u16string hit_line_title(const DirBase& directory, const TLine& line) {
  auto own_title = [&](const TLine& l) {
    const int t = directory.title_column();
    std::u16string s = t >= 0 ? DirBase::column_value(l, t) : std::u16string();
    return s.empty() ? l.name() : s;
  };
  // Every hit line of the corpus has its text-level line; one without it
  // shows its own title.
  const TLine* text_line = text_level_line(directory, line);
  if (!text_line) return own_title(line);
  std::u16string title = DirBase::column_value(*text_line, 0);
  // Cut at the first dash: "C12-3" gives "C12".
  const size_t dash = title.find(u'-');
  if (dash != std::u16string::npos && dash > 0) title.resize(dash);
  if (text_line != &line) title += u"：" + own_title(line);
  return title;
}

std::u16string text_title(const DirBase& directory, const TLine& line) {
  const int t = directory.title_column();
  const TLine* text_line = text_level_line(directory, line);
  if (t < 0 || !text_line) return hit_line_title(directory, line);
  std::u16string title = DirBase::column_value(*text_line, t);
  if (title.empty()) return hit_line_title(directory, line);
  if (text_line != &line) {
    std::u16string own = DirBase::column_value(line, t);
    title += u"：" + (own.empty() ? line.name() : own);
  }
  return title;
}

LineAttribution line_attribution(const DirBase& directory, const TLine& line) {
  LineAttribution names;
  AuthorRules rules;
  rules.author_column = directory.author_column();
  if (rules.author_column < 0) return names;
  // Any mode but the one tested for falls back to the default.
  rules.author_mode = directory.author_mode() == kAbAuthor ? kAbAuthor : kDefaultAuthor;
  rules.years_mode = directory.years_mode() == kMulYears ? kMulYears : kSimpleYears;
  std::vector<AuthorPair> pairs = parse_authors(line, rules);
  if (pairs.empty()) {
    if (const TLine* text_line = text_level_line(directory, line)) pairs = parse_authors(*text_line, rules);
  }
  for (const AuthorPair& p : pairs) {
    if (!names.author.empty()) names.author += u"、";
    names.author += p.author;
  }
  // A later pair's dynasty is not used, even when the first has none.
  if (!pairs.empty() && pairs.front().dynasty != kNoDynasty) names.dynasty = pairs.front().dynasty;
  return names;
}

}  // namespace corvel

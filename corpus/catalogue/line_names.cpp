/*
 * Builds the strings a hit line is cited by. Both public functions lean on text_level_line, which
 * walks upwards from the hit line, but in opposite order: plain_text_title starts from the
 * text-level line and adds the hit line's own title after it, while line_attribution reads the hit
 * line first and climbs only when no author is found there. Nothing is kept between calls, so the
 * walk is repeated.
 */
#include "corpus/catalogue/line_names.h"

#include "corpus/authors/author_parse.h"
#include "corpus/catalogue/dir_base.h"
#include "text/element.h"

namespace corvel {
namespace {

const TLine* text_level_line(const DirBase& directory, const TLine& line) {
  for (int i = line.index(); i >= 0; --i) {
    const TLine* l = directory.line(i);
    if (!l) break;
    std::u16string first = DirBase::column_value(*l, 0);
    if (!first.empty() && first[0] == u'C') return l;
  }
  return nullptr;
}

// Column 0 of a text-level line as a title: up to its first "-", without
// the "C" and the catalogue number that key the line.
std::u16string column0_title(const TLine& line) {
  std::u16string title = DirBase::column_value(line, 0);
  const size_t dash = title.find(u'-');
  // A dash in first place is left alone, since cutting there would empty the title.
  if (dash != std::u16string::npos && dash > 0) title.resize(dash);
  if (title.size() > 1 && title[0] == u'C' && title[1] >= u'0' && title[1] <= u'9') {
    size_t digits = 1;
    while (digits < title.size() && title[digits] >= u'0' && title[digits] <= u'9') ++digits;
    // "C0012史記-3" has been cut to "C0012史記" and now loses five characters, leaving "史記"; a bare
    // "C0012" stays whole, because erasing it would leave nothing.
    if (digits < title.size()) title.erase(0, digits);
  }
  return title.empty() ? line.name() : title;
}

}  // namespace

std::u16string plain_text_title(const DirBase& directory, const TLine& line) {
  const int t = directory.title_column();
  const TLine* text_line = text_level_line(directory, line);
  if (!text_line) text_line = &line;  // every hit line of the corpus has one; a backstop
  std::u16string title = t >= 0 ? DirBase::column_value(*text_line, t) : std::u16string();
  if (title.empty()) title = column0_title(*text_line);
  if (text_line != &line) {
    std::u16string own = t >= 0 ? DirBase::column_value(line, t) : std::u16string();
    title += u"：" + (own.empty() ? line.name() : own);
  }
  return title;
}

LineAttribution line_attribution(const DirBase& directory, const TLine& line) {
  LineAttribution names;
  AuthorRules rules;
  rules.author_column = directory.author_column();
  if (rules.author_column < 0) return names;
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
  // Only the first pair counts: if it names no dynasty, one named by a later pair is not used.
  if (!pairs.empty() && pairs.front().dynasty != kNoDynasty) names.dynasty = pairs.front().dynasty;
  return names;
}

}  // namespace corvel

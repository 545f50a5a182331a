#pragma once
// A catalogue's line list with an author column, built in code, and a
// compact rendering of author tables for comparisons.
#include <memory>
#include <string>
#include <vector>

#include "corpus/authors/author_build.h"
#include "corpus/authors/author_table.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel::testing_support {

class AuthorLines {
 public:
  static constexpr int kAuthorColumn = 1;

  // Appends a line whose author column holds `field`; returns its index.
  int add(std::u16string field) {
    auto line = std::make_unique<TLine>();
    line->append_value(u"題");
    line->append_value(std::move(field));
    line->set_index(static_cast<int>(lines_.size()));
    lines_.push_back(line.get());
    owned_.push_back(std::move(line));
    return lines_.back()->index();
  }
  TLine* line(int i) const { return lines_[static_cast<size_t>(i)]; }
  const std::vector<TLine*>& lines() const { return lines_; }
  AuthorSource source(AuthorMode author_mode = kDefaultAuthor,
                      YearsMode years_mode = kSimpleYears) const {
    return AuthorSource{lines_, AuthorRules{kAuthorColumn, author_mode, years_mode}};
  }

 private:
  std::vector<std::unique_ptr<TLine>> owned_;
  std::vector<TLine*> lines_;
};

inline std::u16string line_label(const TLine* line) {
  return line != nullptr ? from_utf8(std::to_string(line->index())) : u"-";
}

// "dynasty[author:i,j author:k] dynasty[]", a null line shown as "-".
inline std::u16string render(const AuthorTable& table) {
  std::u16string out;
  for (const DynastyEntry& d : table.dynasties) {
    if (!out.empty()) out += u' ';
    out += d.name + u'[';
    for (size_t a = 0; a < d.authors.size(); ++a) {
      if (a > 0) out += u' ';
      out += d.authors[a].name + u':';
      for (size_t i = 0; i < d.authors[a].lines.size(); ++i) {
        if (i > 0) out += u',';
        const TLine* line = d.authors[a].lines[i];
        out += line_label(line);
      }
    }
    out += u']';
  }
  return out;
}

inline std::u16string render(const std::vector<TLine*>& lines) {
  std::u16string out;
  for (const TLine* line : lines) {
    if (!out.empty()) out += u',';
    out += line_label(line);
  }
  return out;
}

}  // namespace corvel::testing_support

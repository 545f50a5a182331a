#include "corpus/authors/author_parse.h"

#include "text/element.h"

namespace corvel {

namespace {

constexpr char16_t kTagOpen = u'\u3010';   // 【
constexpr char16_t kTagClose = u'\u3011';  // 】

bool is_whitespace(char16_t c) { return c == u'\t' || c == u' ' || c == u'\u3000'; }

bool ends_author(char16_t c) {
  return c == u'(' || c == u')' || c == kTagOpen || c == kTagClose || c == u' ' || c == u'_';
}

bool contains(std::u16string_view s, std::u16string_view part) { return s.find(part) != s.npos; }

// Index just past the first `c` at or after `from`; the end when none.
size_t past_next(std::u16string_view s, size_t from, char16_t c) {
  const size_t at = s.find(c, from);
  return at == s.npos ? s.size() : at + 1;
}

// Whitespace, a lone closing bracket or "_", and parenthesised remarks such
// as "(譯)" lie between attributions.
size_t skip_separators(std::u16string_view s, size_t pos) {
  while (pos < s.size()) {
    const char16_t c = s[pos];
    if (is_whitespace(c) || c == kTagClose || c == u')' || c == u'_') {
      ++pos;
    } else if (c == u'(') {
      pos = past_next(s, pos + 1, u')');
    } else {
      break;
    }
  }
  return pos;
}

void emit_author(std::vector<AuthorPair>& out, const std::u16string& dynasty, std::u16string_view author) {
  if (author.empty() || contains(author, u"不著")) author = kUnknownAuthor;
  out.push_back(AuthorPair{dynasty, std::u16string(author)});
}

}  // namespace

std::vector<AuthorPair> parse_author_field(std::u16string_view s, AuthorMode author_mode,
                                           YearsMode years_mode) {
  std::vector<AuthorPair> out;
  size_t pos = 0;
  for (;;) {
    pos = skip_separators(s, pos);
    if (pos >= s.size()) break;

    std::u16string dynasty;
    if (s[pos] == kTagOpen) {
      const size_t close = s.find(kTagClose, pos + 1);
      const size_t tag_end = close == s.npos ? s.size() : close;
      dynasty = normalise_dynasty(s.substr(pos + 1, tag_end - pos - 1), years_mode);
      pos = tag_end == s.size() ? tag_end : tag_end + 1;
      // Only the first of several tags in a row is the dynasty.
      while (pos < s.size() && s[pos] == kTagOpen) pos = past_next(s, pos + 1, kTagClose);
    }

    const size_t author_begin = pos;
    while (pos < s.size() && !ends_author(s[pos])) {
      // A bracketed composition stands for one glyph; its inner characters
      // do not end the name.
      pos = s[pos] == u'[' ? past_next(s, pos + 1, u']') : pos + 1;
    }
    std::u16string author_text(s.substr(author_begin, pos - author_begin));

    if (dynasty.empty()) {
      dynasty = kNoDynasty;
    } else if (contains(dynasty, u"失譯") || dynasty == u"闕譯") {
      // "Translator lost" is no dynasty, but it is all there is to say of
      // the author.
      if (author_text.empty()) author_text = dynasty;
      dynasty = kNoDynasty;
    }

    std::u16string_view author = author_text;
    if (author_mode == kAbAuthor) {
      // Each piece is an author in its own right, normalised like any other.
      for (size_t joint; (joint = author.find(u'共')) != author.npos;) {
        emit_author(out, dynasty, author.substr(0, joint));
        author.remove_prefix(joint + 1);
      }
    }
    emit_author(out, dynasty, author);
  }
  return out;
}

std::vector<AuthorPair> parse_authors(const TLine& line, const AuthorRules& rules) {
  if (rules.author_column < 0) return {};
  return parse_author_field(line.value_or_empty(rules.author_column), rules.author_mode, rules.years_mode);
}

}  // namespace corvel

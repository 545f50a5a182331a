#include "tools/mkdata/markup.h"

#include <vector>

#include "text/markup_vocabulary.h"
#include "tools/mkdata/sources.h"

namespace corvel::mkdata {
namespace {

std::u16string open(char16_t code) { return {kMarkerOpen, code}; }
std::u16string close(char16_t code) { return {kMarkerClose, code}; }

bool high(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool low(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// One printed character as stored: a plain character, a supplementary
// character inside its glyph span, or a variant reading standing for one.
using Token = std::u16string;

Token glyph(const std::u16string& s, size_t& i, std::set<char32_t>& supplementary) {
  if (high(s[i]) && i + 1 < s.size() && low(s[i + 1])) {
    const char32_t cp = 0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
    supplementary.insert(cp);
    Token t = open(u'd') + s.substr(i, 2) + close(u'd');
    i += 2;
    return t;
  }
  return Token(1, s[i++]);
}

std::u16string glyphs(const std::u16string& s, std::set<char32_t>& supplementary) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) out += glyph(s, i, supplementary);
  return out;
}

std::vector<Token> tokens(const Paragraph& p, std::set<char32_t>& supplementary) {
  std::vector<Token> out;
  size_t v = 0;
  for (size_t i = 0; i < p.text.size();) {
    if (v < p.variants.size() && p.variants[v].at == i) {
      const Variant& var = p.variants[v++];
      out.push_back(open(u'X') + glyphs(var.base, supplementary) + u">" +
                    glyphs(var.revised, supplementary) + close(u'X'));
      i += var.base.size();
      continue;
    }
    out.push_back(glyph(p.text, i, supplementary));
  }
  return out;
}

// What a token prints: the character itself, a supplementary character
// without its glyph span, a variant's base reading.
std::u16string printed_text(const Token& t) {
  if (t.size() < 2 || t[0] != kMarkerOpen) return t;
  std::u16string inner = t.substr(2, t.size() - 4);
  if (t[1] == u'X') inner = inner.substr(0, inner.find(u'>'));
  std::u16string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    if ((inner[i] == kMarkerOpen || inner[i] == kMarkerClose) && i + 1 < inner.size()) {
      ++i;
      continue;
    }
    out += inner[i];
  }
  return out;
}

class Writer {
 public:
  Writer(PageCursor& cursor, std::set<char32_t>& supplementary)
      : cursor_(cursor), supplementary_(supplementary) {}

  // Prints a paragraph between `before` and `after` (style markers that must
  // wrap every printed line of it), ending it with "¤^"; `tail` goes before
  // the paragraph end (notes attached to the paragraph).
  void paragraph(const std::vector<Token>& toks, const std::u16string& before,
                 const std::u16string& after, const std::u16string& tail = {}) {
    size_t i = 0;
    do {
      out_ += marker();
      out_ += before;
      printed_.push_back({last_id_, {}});
      for (int n = 0; n < kCharsPerLine && i < toks.size(); ++n) {
        printed_.back().text += printed_text(toks[i]);
        out_ += toks[i++];
      }
      out_ += after;
    } while (i < toks.size());
    out_ += tail;
    out_ += open(u'^');
  }

  // A paragraph between `before` and `after` without a line marker: it
  // belongs to no printed line, so the page's layout is as without it.
  void unprinted_paragraph(const std::u16string& text, const std::u16string& before, const std::u16string& after) {
    out_ += before;
    out_ += glyphs(text, supplementary_);
    out_ += after;
    out_ += open(u'^');
  }

  std::vector<Token> plain(const std::u16string& s) {
    std::vector<Token> out;
    for (size_t i = 0; i < s.size();) out.push_back(glyph(s, i, supplementary_));
    return out;
  }

  std::u16string note(const Note& n) {
    return open(u'#') + n.label + u"#" + glyphs(n.content, supplementary_) + close(u'#');
  }

  std::u16string take() { return std::move(out_); }
  std::vector<PrintedLine> take_printed() { return std::move(printed_); }
  const std::u16string& first() const { return first_; }

 private:
  std::u16string marker() {
    const std::u16string id = cursor_.line_id();
    if (first_.empty()) first_ = id;
    last_id_ = id;
    cursor_.next_line();
    return open(u'L') + id + open(u'L');
  }

  PageCursor& cursor_;
  std::set<char32_t>& supplementary_;
  std::u16string out_, first_, last_id_;
  std::vector<PrintedLine> printed_;
};

}  // namespace

std::u16string PageCursor::line_id() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%c%02d", page_ % 10000, "abc"[reg_], line_);
  return std::u16string(buf, buf + 7);
}

void PageCursor::next_line() {
  if (++line_ <= kLinesPerRegister) return;
  line_ = 1;
  if (++reg_ < 3) return;
  reg_ = 0;
  ++page_;
}

Markup render_text(const Text& t, PageCursor& cursor, std::set<char32_t>& supplementary) {
  Writer w(cursor, supplementary);
  w.paragraph(w.plain(t.title), open(u'@'), close(u'@'));
  if (!t.author_field.empty()) {
    const std::u16string bio = t.biography.empty() ? std::u16string() : w.note({u"[傳]", t.biography});
    w.paragraph(w.plain(t.author_field), open(u'|'), close(u'|'), bio);
  }
  if (!t.prologue.empty()) w.paragraph(w.plain(t.prologue), open(u'|'), close(u'|'));
  std::u16string notes;
  for (const Note& n : t.notes) notes += w.note(n);
  for (size_t i = 0; i < t.paragraphs.size(); ++i) {
    const bool last = i + 1 == t.paragraphs.size();
    // Each poem of a set opens with its number, 其一, 其二 …, a paragraph in
    // note size of its own that takes no printed line of the page.
    // (Appended rather than literal + temporary, on which GCC 12 warns
    // falsely with -Wrestrict in an optimised build.)
    if (t.paragraphs[i].poem_of_set > 0) {
      const std::u16string number = std::u16string(u"其").append(chinese_number(t.paragraphs[i].poem_of_set));
      w.unprinted_paragraph(number, open(u'|'), close(u'|'));
    }
    w.paragraph(tokens(t.paragraphs[i], supplementary), {}, {}, last ? notes : std::u16string());
  }
  if (t.paragraphs.empty() && !notes.empty()) w.paragraph({}, {}, {}, notes);
  Markup m;
  m.first_line = w.first();
  m.text = w.take();
  m.printed = w.take_printed();
  return m;
}

}  // namespace corvel::mkdata

#include "render/page_typesetting.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <map>

#include "render/rtf_text_document.h"

namespace corvel {
namespace {

bool holds_title(const QTextBlock& block, const std::vector<TitleRange>& titles) {
  const int from = block.position(), to = block.position() + block.length() - 1;
  for (const TitleRange& t : titles)
    if (t.start < to && t.end > from) return true;
  return false;
}

// The title a quarter larger than its written size, and bolder.
void enlarge(QTextDocument& document, const QTextBlock& block) {
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    QTextCursor t(&document);
    t.setPosition(f.position());
    t.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
    QTextCharFormat larger;
    if (f.charFormat().fontPointSize() > 0) larger.setFontPointSize(f.charFormat().fontPointSize() * 1.25);
    larger.setFontWeight(QFont::DemiBold);
    t.mergeCharFormat(larger);
  }
}

}  // namespace

void typeset_page(QTextDocument& document, const std::vector<TitleRange>& titles) {
  // The body size: the size most characters are set in.
  std::map<double, int> characters_at;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      characters_at[it.fragment().charFormat().fontPointSize()] += it.fragment().length();
  double body = 12;
  int most = 0;
  for (const auto& [size, count] : characters_at)
    if (size > 0 && count > most) most = count, body = size;
  const double em = body * 96.0 / 72.0;  // pixels at the pane's usual resolution

  QTextCursor c(&document);
  c.beginEditBlock();
  bool after_title = false, first = true;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
    const bool title = b.length() > 1 && holds_title(b, titles);
    QTextBlockFormat f = b.blockFormat();
    f.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
    if (title) {
      // A title opens a poem: space before it (except at the top) and a
      // little after, before its attribution.
      f.setTopMargin(first ? 0 : em * 1.6);
      f.setBottomMargin(em * 0.3);
      f.setLeftMargin(0);
      f.setTextIndent(0);
    } else if (after_title) {
      f.setTopMargin(0);
      f.setBottomMargin(em * 0.8);
      f.setLeftMargin(0);
      f.setTextIndent(0);
    } else {
      // A stanza: set off by half a line; its wrapped lines hang one
      // character in under its first.
      f.setTopMargin(0);
      f.setBottomMargin(em * 0.5);
      f.setLeftMargin(em);
      f.setTextIndent(-em);
    }
    c.setPosition(b.position());
    c.setBlockFormat(f);
    if (title) enlarge(document, b);
    after_title = title;
    if (b.length() > 1) first = false;
  }
  c.endEditBlock();
}

int column_margin(int viewport_width, double body_character_width, int minimum) {
  const int column = static_cast<int>(kColumnCharacters * body_character_width);
  return std::max(minimum, (viewport_width - column) / 2);
}

}  // namespace corvel

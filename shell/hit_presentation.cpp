#include "shell/hit_presentation.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "shell/device_fonts.h"
#include "text/markup_formatter.h"

namespace corvel {
namespace {

// Gold behind the current hit, far from the red behind every other hit;
// the hit keeps the formatter's current-hit text colour.
const QColor kCurrentHitMark(0xff, 0xc4, 0x00);
// The dotted line under a hit of one reading only: the variants' red is
// taken, the hits' magenta too; a dark teal stands apart from both.
const QColor kOneReadingMark(0x00, 0x70, 0x80);

}  // namespace

QString hit_status_text(const HitState& hits) {
  if (!hits.active || hits.hits.empty() || hits.current >= hits.hits.size()) return {};
  QString text = QStringLiteral("第 %1 / %2 筆").arg(hits.current + 1).arg(hits.hits.size());
  const HitRecord& hit = hits.hits[hits.current];
  // A hit of a variant search says which form it is, as the result grid
  // names the forms of each text.
  if (hits.forms.size() > 1 && hit.form < hits.forms.size())
    text += QStringLiteral("（用字：%1）").arg(QString::fromStdU16String(hits.forms[hit.form]));
  // A hit of one reading only says which.
  if (hit.reading == HitRecord::kInBaseOnly) text += QStringLiteral("（僅見於底本用字）");
  else if (hit.reading == HitRecord::kInRevisedOnly) text += QStringLiteral("（僅見於修訂用字）");
  return text;
}

int mark_current_hit(QTextDocument& document, int start, size_t term_length) {
  const int last = document.characterCount() - 1;
  if (start < 0 || start >= last) return 0;
  const QColor current = color_from_rgb(formatter_colour::kCurrentHit);
  const QColor current_differing = color_from_rgb(formatter_colour::kCurrentDiffering);
  // The formatter colours the hit's counting characters and skips what lies
  // between brackets; the mark covers the run in the current-hit colour,
  // bracketed text included, up to the hit's last coloured character.
  int end = start, probe = start;
  const int reach = std::min(last, start + 4 * static_cast<int>(std::max<size_t>(term_length, 1)) + 8);
  QTextCursor c(&document);
  int counted = 0;
  while (probe < reach && counted < static_cast<int>(term_length)) {
    c.setPosition(probe + 1);
    const QColor colour = c.charFormat().foreground().color();
    // A paragraph's end takes the format of what follows it: a hit that runs
    // on into the next paragraph (an aligned passage of two verse lines)
    // must not count it.
    const QChar at = document.characterAt(probe);
    const bool paragraph_end = at == QChar::ParagraphSeparator || at == QChar::LineSeparator;
    if (!paragraph_end && (colour == current || colour == current_differing)) {
      end = probe + 1;
      ++counted;
    }
    ++probe;
  }
  if (end <= start) return 0;
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  QTextCharFormat mark;
  mark.setBackground(kCurrentHitMark);
  mark.setFontUnderline(true);
  mark.setUnderlineColor(current);
  c.mergeCharFormat(mark);
  return end - start;
}

QString one_reading_text(uint8_t reading) {
  if (reading == HitRecord::kInBaseOnly) return QStringLiteral("檢索命中僅見於底本用字");
  if (reading == HitRecord::kInRevisedOnly) return QStringLiteral("檢索命中僅見於修訂用字");
  return {};
}

namespace {

// The end of a hit that touches a variant site, whose text the formatter
// draws in the variant colour, not the hits': the next term_length
// ideographs from start, those of the other reading of a site
// ("[base>revised]", its brackets in the variant colour) left out. A hit of
// both readings is counted in the revised one, as the index holds it.
int site_hit_end(QTextDocument& document, int start, size_t term_length, uint8_t reading) {
  const int last = document.characterCount() - 1;
  if (start < 0 || start >= last) return start;
  const QColor variant = color_from_rgb(formatter_colour::kVariant), marked = color_from_rgb(formatter_colour::kMarked);
  enum class Part { kOutside, kBase, kRevised } part = Part::kOutside;
  const Part other = reading == HitRecord::kInBaseOnly ? Part::kRevised : Part::kBase;
  QTextCursor c(&document);
  int end = start, counted = 0;
  const int reach = std::min(last, start + 4 * static_cast<int>(std::max<size_t>(term_length, 1)) + 16);
  for (int probe = start; probe < reach && counted < static_cast<int>(term_length); ++probe) {
    const QChar at = document.characterAt(probe);
    if (at == QChar::ParagraphSeparator || at == QChar::LineSeparator) continue;
    c.setPosition(probe + 1);
    const QColor colour = c.charFormat().foreground().color();
    if ((colour == variant || colour == marked) && (at == u'[' || at == u'>' || at == u']')) {
      part = at == u'[' ? Part::kBase : at == u'>' ? Part::kRevised : Part::kOutside;
      continue;
    }
    if (part == other || at.isLowSurrogate()) continue;
    if (at.unicode() < 0x2E80 || (at.unicode() >= 0x3000 && at.unicode() < 0x3040) || at.unicode() >= 0xFF00) continue;
    end = probe + (at.isHighSurrogate() ? 2 : 1);
    ++counted;
  }
  return end;
}

}  // namespace

int mark_one_reading_hit(QTextDocument& document, int start, size_t term_length, uint8_t reading) {
  const QString says = one_reading_text(reading);
  if (says.isEmpty()) return 0;
  const int end = site_hit_end(document, start, term_length, reading);
  if (start < 0 || end <= start) return 0;
  QTextCursor c(&document);
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  QTextCharFormat mark;
  mark.setUnderlineStyle(QTextCharFormat::DotLine);
  mark.setUnderlineColor(kOneReadingMark);
  mark.setToolTip(says);
  c.mergeCharFormat(mark);
  return end - start;
}

int mark_current_hit_in_site(QTextDocument& document, int start, size_t term_length, uint8_t reading) {
  const int end = site_hit_end(document, start, term_length, reading);
  if (start < 0 || end <= start) return 0;
  QTextCursor c(&document);
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  QTextCharFormat mark;
  mark.setBackground(kCurrentHitMark);
  mark.setFontUnderline(true);
  mark.setUnderlineColor(color_from_rgb(formatter_colour::kCurrentHit));
  c.mergeCharFormat(mark);
  return end - start;
}

int scroll_value_for_hit(double line_top, int viewport_height, int maximum) {
  const double value = line_top - viewport_height / 3.0;
  return std::clamp(static_cast<int>(std::lround(value)), 0, std::max(0, maximum));
}

}  // namespace corvel

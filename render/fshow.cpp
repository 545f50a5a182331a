#include "render/fshow.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextCursor>
#include <QToolTip>
#include <QHelpEvent>
#include <algorithm>
#include <cmath>

#include "render/rtf_document.h"
#include "text/markup_vocabulary.h"

namespace corvel {
namespace {

// A note holding a marker ("¤" or "§") is shown by the formatter, which
// drops the markers, so its shown length is not its stored length.
constexpr uint32_t kNoteGreen = 0x008000;
const QString kNoteHrefPrefix = QStringLiteral("note:");

bool holds_marker(const std::u16string& text) {
  return text.find_first_of(std::u16string{kMarkerOpen, kMarkerClose}) != std::u16string::npos;
}

QString href_at(const QTextDocument& doc, int position) {
  if (position < 0 || position >= doc.characterCount() - 1) return {};
  // A paragraph break is never part of a link; a cursor after it would also
  // report the next paragraph's first character instead.
  if (doc.characterAt(position) == QChar::ParagraphSeparator) return {};
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  c.setPosition(position + 1);  // a cursor reports the format of the character before it
  const QTextCharFormat f = c.charFormat();
  return f.isAnchor() ? f.anchorHref() : QString();
}

}  // namespace

FShow::FShow(TRtfDocument& rtf, TReadingFormatter& formatter, QWidget* parent)
    : QTextBrowser(parent), rtf_(rtf), formatter_(formatter) {
  setReadOnly(true);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
}

void FShow::SetText(std::u16string text) {
  text_ = std::move(text);
  refresh(true);
}

void FShow::refresh(bool reformat) {
  if (reformat) {
    formatter_.lines().clear();
    rtf_.ClearObjects();
    formatter_.format(text_);
  }
  const std::string rtf = rtf_.GetRtf();
  load_error_.clear();
  // The colours are shown as they read on the pane's own ground.
  options_.ground = palette().color(QPalette::Base);
  // Filled in place, so that the document callers hold stays the pane's.
  load_rtf(rtf, *document(), options_, &load_error_);
  if (after_load_) after_load_(*document());
  mark_links();
  QTextCursor caret(document());
  caret.setPosition(0);
  setTextCursor(caret);
}

void FShow::mark_links() {
  const int last = document()->characterCount() - 1;  // the final paragraph end is no character of ours
  const std::vector<NoteRecord>& notes = formatter_.notes();
  // One edit block, so the document is laid out once for all the links.
  QTextCursor c(document());
  c.beginEditBlock();
  for (size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].start < 0) continue;  // not shown
    const int start = std::clamp(notes[i].start, 0, last), end = std::clamp(notes[i].end, 0, last);
    if (start >= end) continue;
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(kNoteHrefPrefix + QString::number(i));
    c.mergeCharFormat(link);
  }
  c.endEditBlock();
}

int FShow::link_start_at(int position) const {
  const QString href = href_at(*document(), position);
  if (!href.startsWith(kNoteHrefPrefix)) return -1;
  int start = position;
  while (start > 0 && href_at(*document(), start - 1) == href) --start;
  return start;
}

bool FShow::toggle_note_at(int link_start) {
  std::vector<NoteRecord>& notes = formatter_.notes();
  // A note that was not shown has start -1, which no link has.
  const auto it = std::find_if(notes.begin(), notes.end(),
                               [&](const NoteRecord& n) { return n.start >= 0 && n.start == link_start; });
  if (it == notes.end()) return false;
  const int index = static_cast<int>(it - notes.begin());
  // A note with markup in it is shown by the formatter both ways: closing it
  // by deleting its stored length would take text that follows it. So is one
  // whose recorded end lies outside the document: the in-place edit would
  // have to give up, and the flag would no longer say what is shown.
  const int last = document()->characterCount() - 1;
  const bool in_place = !holds_marker(it->content) && it->end >= 0 && it->end <= last;
  it->open = !it->open;
  if (!in_place) {
    refresh_keeping_top_line();
  } else if (it->open) {
    open_in_place(index);
  } else {
    close_in_place(index);
  }
  if (in_place) emit note_toggled();
  return true;
}

QTextCharFormat FShow::note_format() const {
  RtfCharFormat f;
  const auto& map = rtf_.style_map();
  auto found = map.find(kStyleIdNoteContent);
  if (found == map.end()) found = map.find(kStyleIdNote);
  if (found != map.end() && found->second >= 0 && static_cast<size_t>(found->second) < rtf_.styles().size()) {
    const TRtfStyle& style = rtf_.styles()[static_cast<size_t>(found->second)];
    for (const TRtfFontEntry& font : rtf_.fonts()) {
      if (font.number == style.font) {
        f.face = font.face;
        f.charset = font.charset;
        break;
      }
    }
    f.half_points = std::clamp(style.size, RtfReaderLimits::kMinHalfPoints, RtfReaderLimits::kMaxHalfPoints);
    f.bold = style.bold;
    f.italic = style.italic;
  }
  f.colour = kNoteGreen;
  return char_format_for(f, options_);
}

void FShow::open_in_place(int index) {
  NoteRecord& note = formatter_.notes()[static_cast<size_t>(index)];
  const int last = document()->characterCount() - 1;
  if (note.end < 0 || note.end > last) return;
  const QString text = QString::fromStdU16String(formatter_.ShownText(note.content));
  QTextCursor c(document());
  c.setPosition(note.end);
  insert_text_keeping_positions(c, text, note_format());
  QTextCursor caret(document());
  caret.setPosition(note.end);
  setTextCursor(caret);
  shift_after(index, note.start, static_cast<int>(text.size()));
}

void FShow::close_in_place(int index) {
  NoteRecord& note = formatter_.notes()[static_cast<size_t>(index)];
  const int last = document()->characterCount() - 1;
  if (note.end < 0 || note.end > last) return;
  const int d = std::min(static_cast<int>(note.content.size()), last - note.end);
  QTextCursor c(document());
  c.setPosition(note.end);
  c.setPosition(note.end + d, QTextCursor::KeepAnchor);
  c.removeSelectedText();
  QTextCursor caret(document());
  caret.setPosition(note.end);
  setTextCursor(caret);
  shift_after(index, note.start, -d);
}

// Later notes, and the lines that start after the link, move with the text.
// Lines are matched by position rather than by their index after the link's
// own line: several line labels can share the link's start, and those lie
// before the inserted text.
void FShow::shift_after(int index, int link_start, int delta) {
  std::vector<NoteRecord>& notes = formatter_.notes();
  for (size_t i = static_cast<size_t>(index) + 1; i < notes.size(); ++i) {
    if (notes[i].start < 0) continue;  // not shown, so not in the document
    notes[i].start += delta;
    notes[i].end += delta;
  }
  for (LineRecord& line : formatter_.lines()) {
    if (line.position > link_start) line.position += delta;
  }
  if (std::vector<VariantRecord>* variants = formatter_.variants()) {
    for (VariantRecord& v : *variants) {
      if (v.start > link_start) {
        v.start += delta;
        v.end += delta;
      }
    }
  }
  if (std::vector<int32_t>* hits = formatter_.hit_positions()) {
    for (int32_t& position : *hits) {
      if (position > link_start) position += delta;
    }
  }
}

const VariantRecord* FShow::variant_at(int position) const {
  std::vector<VariantRecord>* variants = formatter_.variants();
  if (!variants) return nullptr;
  for (const VariantRecord& v : *variants) {
    if (v.start <= position && position < v.end) return &v;
  }
  return nullptr;
}

QString FShow::variant_tool_tip(const VariantRecord& v) {
  // The readings as shown: the markers of a glyph span inside are dropped.
  auto shown = [](const std::u16string& reading) {
    std::u16string out;
    for (size_t i = 0; i < reading.size(); ++i) {
      if ((reading[i] == kMarkerOpen || reading[i] == kMarkerClose) && i + 1 < reading.size()) {
        ++i;
        continue;
      }
      out += reading[i];
    }
    return QString::fromStdU16String(out);
  };
  return QStringLiteral("底本用字：%1（底本）\n修訂用字：%2（校本）").arg(shown(v.base), shown(v.revised));
}

bool FShow::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QPoint at = viewport()->mapFromGlobal(help->globalPos());
    const QPointF in_document(at.x() + horizontalScrollBar()->value(), at.y() + verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(in_document, Qt::ExactHit);
    const VariantRecord* v = position >= 0 ? variant_at(position) : nullptr;
    QString tip = v ? variant_tool_tip(*v) : QString();
    // What the window marked on the characters themselves (a hit of one
    // reading only says so) comes after.
    if (position >= 0) {
      QTextCursor c(document());
      c.setPosition(std::min(position + 1, document()->characterCount() - 1));
      const QString own = c.charFormat().toolTip();
      if (!own.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + own;
    }
    if (!tip.isEmpty()) {
      QToolTip::showText(help->globalPos(), tip, this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  // A new palette (the desktop's theme changed): the runs' own colours are
  // shown again for the new ground.
  if (e->type() == QEvent::PaletteChange && !text_.empty()) refresh_keeping_top_line();
  return QTextBrowser::event(e);
}

void FShow::refresh_keeping_top_line() {
  const int top = first_visible_line();
  refresh(true);
  line_scroll(top - first_visible_line());
}

// The control lays a long document out lazily, as far as it is shown, when
// it relayouts by itself (after it is shown or resized, say). Asking for the
// last block's rectangle lays out the rest; the scroll bar learns the new
// height at once rather than on the next turn of the event loop, so that a
// scroll right after this reaches the end of the text.
void FShow::ensure_laid_out() const {
  QTextDocument* doc = document();
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (!b.layout() || b.layout()->lineCount() == 0) {
      layout->blockBoundingRect(doc->lastBlock());
      emit layout->documentSizeChanged(layout->documentSize());
      return;
    }
  }
}

std::vector<double> FShow::line_tops() const {
  ensure_laid_out();
  std::vector<double> tops;
  QTextDocument* doc = document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    if (!layout) continue;
    for (int i = 0; i < layout->lineCount(); ++i) tops.push_back(layout->position().y() + layout->lineAt(i).y());
  }
  return tops;
}

int FShow::line_count() const { return static_cast<int>(line_tops().size()); }

int FShow::first_visible_line() const {
  const std::vector<double> tops = line_tops();
  const double y = verticalScrollBar()->value();
  // The top line is the last one that starts at or above the viewport's top
  // edge (a line cut by the edge still counts as visible).
  int line = 0;
  for (size_t i = 0; i < tops.size(); ++i) {
    if (tops[i] <= y + 0.5) line = static_cast<int>(i);
    else break;
  }
  return line;
}

int FShow::line_from_char(int position) const {
  ensure_laid_out();
  QTextDocument* doc = document();
  position = std::clamp(position, 0, std::max(0, doc->characterCount() - 1));
  const QTextBlock target = doc->findBlock(position);
  int line = 0;
  for (QTextBlock b = doc->begin(); b.isValid() && b != target; b = b.next()) {
    if (b.layout()) line += b.layout()->lineCount();
  }
  if (target.isValid() && target.layout() && target.layout()->lineCount() > 0) {
    const QTextLine l = target.layout()->lineForTextPosition(position - target.position());
    if (l.isValid()) line += l.lineNumber();
  }
  return line;
}

void FShow::line_scroll(int lines) {
  if (lines == 0) return;
  const std::vector<double> tops = line_tops();
  if (tops.empty()) return;
  const int target = std::clamp(first_visible_line() + lines, 0, static_cast<int>(tops.size()) - 1);
  verticalScrollBar()->setValue(static_cast<int>(std::ceil(tops[static_cast<size_t>(target)] - 0.5)));
}

void FShow::scroll_to_position(int position) {
  line_scroll((position < 0 ? 0 : line_from_char(position)) - first_visible_line());
}

QString FShow::selected_plain_text() const {
  QString text = textCursor().selection().toPlainText();
  text.remove(QChar(0xFFFC));  // a picture glyph has no text
  return text;
}

QMenu* FShow::create_popup_menu() {
  if (!textCursor().hasSelection()) return nullptr;
  auto* menu = new QMenu(this);
  QAction* copy_action = menu->addAction(QStringLiteral("複製"));
  copy_action->setData(kCommandCopy);
  connect(copy_action, &QAction::triggered, this, &FShow::copy);
  QAction* search = menu->addAction(QStringLiteral("全文檢索"));
  search->setData(kCommandFullTextSearch);
  search->setEnabled(!selected_plain_text().isEmpty());
  connect(search, &QAction::triggered, this, &FShow::search_selection);
  return menu;
}

void FShow::search_selection() {
  const QString text = selected_plain_text();
  if (!text.isEmpty()) emit full_text_search_requested(text);
}

int FShow::link_position_at_point(const QPoint& viewport_point) const {
  if (!anchorAt(viewport_point).startsWith(kNoteHrefPrefix)) return -1;
  const QPointF at(viewport_point.x() + horizontalScrollBar()->value(), viewport_point.y() + verticalScrollBar()->value());
  const int position = document()->documentLayout()->hitTest(at, Qt::ExactHit);
  if (position < 0) return -1;
  // The hit may report the edge just before or after the character.
  if (href_at(*document(), position).startsWith(kNoteHrefPrefix)) return position;
  if (href_at(*document(), position - 1).startsWith(kNoteHrefPrefix)) return position - 1;
  return -1;
}

void FShow::mousePressEvent(QMouseEvent* e) {
  const int position = link_position_at_point(e->position().toPoint());
  if (position >= 0 && e->button() == Qt::LeftButton) {
    // Presses and releases on a link are ours; the control does not select.
    link_press_ = true;
    toggle_note_at(link_start_at(position));
    e->accept();
    return;
  }
  link_press_ = false;
  QTextBrowser::mousePressEvent(e);
}

void FShow::mouseReleaseEvent(QMouseEvent* e) {
  if (link_press_) {
    link_press_ = false;
    e->accept();
    return;
  }
  QTextBrowser::mouseReleaseEvent(e);
}

void FShow::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = create_popup_menu();
  if (menu) {
    menu->exec(e->globalPos());
    delete menu;
  }
  e->accept();
}

QMimeData* FShow::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  const QTextCursor selection = textCursor();
  QString plain = selection.selection().toPlainText();
  plain.remove(QChar(0xFFFC));
  data->setText(plain);
  data->setHtml(selection.selection().toHtml());
  const std::string rtf = selection_to_rtf(selection);
  const QByteArray bytes(rtf.data(), static_cast<qsizetype>(rtf.size()));
  data->setData(QStringLiteral("text/rtf"), bytes);
  data->setData(QStringLiteral("application/rtf"), bytes);
  return data;
}

}  // namespace corvel

/*
 * Lists similar passages, either flat with their alignments or grouped under the lines of a text,
 * and emits passage_activated when a row that leads to a catalogue line is clicked or activated.
 * Both ways of filling the list clear the page first, then append each passage to passages_ and
 * store its index in the row, from which passage_of finds it again. An alignment cell carries HTML
 * instead of text, which AlignmentDelegate measures and draws.
 */
#include "shell/parallels/parallels_page.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "text/markup_formatter.h"

namespace corvel {
namespace {

constexpr int kPassageRole = Qt::UserRole + 1;  // index into passages_, or -1
constexpr int kHtmlRole = Qt::UserRole + 2;     // an alignment's HTML
enum Column { kScore = 0, kTitle, kAuthor, kCollection, kWhere, kAlignment, kNote, kColumnCount };

// QColor::name writes red first, so the bytes are taken apart one by one: 0x0000b0 becomes
// #b00000.
QString colour_name(uint32_t rgb) {  // red in the low byte
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF).name();
}

// Draws the two lines of an alignment from their HTML.
class AlignmentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString html = index.data(kHtmlRole).toString();
    if (html.isEmpty()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    // With the text emptied the style draws the cell's ground and selection, and the HTML goes on
    // top.
    o.text.clear();
    QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    QTextDocument doc;
    doc.setDefaultFont(o.font);
    doc.setDocumentMargin(2);
    doc.setHtml(html);
    painter->save();
    // After this shift the cell's top left corner is 0,0, where the document draws itself. The
    // clip is therefore given from 0,0 too, and keeps a long alignment out of the next cell.
    painter->translate(o.rect.topLeft());
    painter->setClipRect(QRect(QPoint(0, 0), o.rect.size()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = o.palette;
    doc.documentLayout()->draw(painter, context);
    painter->restore();
  }

  // Font and margin must match those in paint, or the cell would be measured for another layout
  // than the one drawn. No text width is set, so the lines are not wrapped.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString html = index.data(kHtmlRole).toString();
    if (html.isEmpty()) return QStyledItemDelegate::sizeHint(option, index);
    QTextDocument doc;
    doc.setDefaultFont(option.font);
    doc.setDocumentMargin(2);
    doc.setHtml(html);
    return doc.size().toSize() + QSize(4, 2);
  }
};

}  // namespace

QString alignment_html(const std::vector<AlignedColumn>& columns) {
  const QString differing = colour_name(formatter_colour::kCurrentDiffering);
  QString top, bottom;
  for (const AlignedColumn& c : columns) {
    auto cell = [&](const QString& unit) {
      // A missing unit gets a grey full-width dash, so that the units after it stay under their
      // partners. This comes before the test of differs, so a gap is never bold.
      if (unit.isEmpty()) return QStringLiteral("<span style=\"color:#999999\">－</span>");
      const QString shown = unit.toHtmlEscaped();
      // The two-argument arg fills both places in one pass, so a %1 inside the unit itself stays
      // as it is.
      return c.differs ? QStringLiteral("<b style=\"color:%1\">%2</b>").arg(differing, shown) : shown;
    };
    top += cell(c.above);
    bottom += cell(c.below);
  }
  return QStringLiteral("<div style=\"white-space:pre\">") + top + QStringLiteral("<br>") + bottom + QStringLiteral("</div>");
}

ParallelsPage::ParallelsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("parallelsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("parallelsCaption"));
  caption_->setWordWrap(true);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("parallelsList"));
  list_->setAccessibleName(QStringLiteral("相似段落"));
  // A view does not own its delegate, so list_ is made the parent. It serves every column and
  // draws cells without HTML the usual way.
  list_->setItemDelegate(new AlignmentDelegate(list_));
  list_->setUniformRowHeights(false);
  list_->setAllColumnsShowFocus(true);
  list_->setRootIsDecorated(false);
  layout->addWidget(caption_);
  layout->addWidget(list_, 1);
  auto open = [this](QTreeWidgetItem* item) {
    const Passage& p = passage_of(item);
    if (p.line >= 0) emit passage_activated(p.line, p.span);
  };
  connect(list_, &QTreeWidget::itemClicked, this, [open](QTreeWidgetItem* item, int) { open(item); });
  connect(list_, &QTreeWidget::itemActivated, this, [open](QTreeWidgetItem* item, int) { open(item); });
}

const ParallelsPage::Passage& ParallelsPage::passage_of(const QTreeWidgetItem* item) const {
  static const Passage kNone;
  if (!item) return kNone;
  // toInt would turn a missing value into 0, the first passage. The line rows of show_lines carry
  // none, so validity is tested first.
  const int at = item->data(0, kPassageRole).isValid() ? item->data(0, kPassageRole).toInt() : -1;
  return at >= 0 && static_cast<size_t>(at) < passages_.size() ? passages_[static_cast<size_t>(at)] : kNone;
}

// Rows hold indexes into passages_, so the two are emptied together.
void ParallelsPage::clear(const QString& caption) {
  list_->clear();
  passages_.clear();
  caption_->setText(caption);
}

void ParallelsPage::show_passages(const QString& caption, std::vector<PassageRow> rows) {
  clear(caption);
  list_->setRootIsDecorated(false);
  list_->setColumnCount(kColumnCount);
  list_->setHeaderLabels({QStringLiteral("分數"), QStringLiteral("標題"), QStringLiteral("著者"), QStringLiteral("出處"),
                          QStringLiteral("位置"), QStringLiteral("對照（上：選取，下：此篇）"), QStringLiteral("備註")});
  for (PassageRow& r : rows) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(kScore, QString::number(r.score));
    item->setTextAlignment(kScore, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(kTitle, r.title);
    item->setText(kAuthor, r.author);
    item->setText(kCollection, r.collection);
    item->setText(kWhere, r.where);
    item->setData(kAlignment, kHtmlRole, r.alignment);
    item->setText(kNote, r.same_text ? QStringLiteral("重出（同一首）") : QString());
    // The size before the push is the new passage's index, 0 for the first row. It goes in column
    // 0 because passage_of reads it there.
    item->setData(0, kPassageRole, static_cast<int>(passages_.size()));
    passages_.push_back(std::move(r.passage));
  }
  for (int c : {int(kScore), int(kTitle), int(kAuthor), int(kCollection), int(kWhere), int(kAlignment)})
    list_->resizeColumnToContents(c);
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

void ParallelsPage::show_lines(const QString& caption, std::vector<LineRow> lines) {
  clear(caption);
  list_->setRootIsDecorated(true);
  list_->setColumnCount(6);
  list_->setHeaderLabels({QStringLiteral("本篇各句 / 相似的篇"), QStringLiteral("著者"), QStringLiteral("出處"),
                          QStringLiteral("共有句數"), QStringLiteral("分數"), QStringLiteral("備註")});
  for (LineRow& line : lines) {
    auto* top = new QTreeWidgetItem(list_);
    top->setText(0, line.text);
    top->setText(3, line.texts.empty() ? QStringLiteral("—") : QStringLiteral("%1篇").arg(line.texts.size()));
    for (SharedRow& t : line.texts) {
      auto* child = new QTreeWidgetItem(top);
      child->setText(0, t.title);
      child->setText(1, t.author);
      child->setText(2, t.collection);
      child->setText(3, QString::number(t.shared_lines));
      child->setText(4, QString::number(t.score));
      child->setText(5, t.same_text ? QStringLiteral("重出（同一首）") : QString());
      child->setData(0, kPassageRole, static_cast<int>(passages_.size()));
      passages_.push_back(std::move(t.passage));
    }
  }
  // The rows are opened before the columns are measured, as the texts under a closed line would
  // not count towards the width.
  list_->expandAll();
  for (int c = 0; c < 5; ++c) list_->resizeColumnToContents(c);
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

}  // namespace corvel

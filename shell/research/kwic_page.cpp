#include "shell/research/kwic_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <QTableView>
#include <QVBoxLayout>

#include "shell/research/kwic_model.h"
#include "text/markup_formatter.h"
#include "text/element.h"

namespace corvel {
namespace {

// The left context gives way at its far end, so the characters next to the
// hit always show; the other cells give way at their right end. A query's
// match is drawn run by run: its terms in the hit's colour and bold, the
// characters between them plain.
class ContextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // A similar search's match shows its differing characters in the pane's
  // colour for them, bold; a query's match its terms bold in the hit's
  // colour, the characters between them plain; everything else draws as
  // usual.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QList<int> differing = index.data(KwicModel::kDifferingRole).value<QList<int>>();
    const QVariantList terms = index.data(KwicModel::kTermsRole).toList();
    if (index.column() != KwicModel::kMatch || (differing.isEmpty() && terms.isEmpty())) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    o.text.clear();
    QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    QTextLayout layout(text, o.font);
    QList<QTextLayout::FormatRange> ranges;
    for (int at : differing) {
      if (at < 0 || at >= text.size()) continue;
      QTextLayout::FormatRange r;
      r.start = at;
      r.length = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
      constexpr uint32_t rgb = formatter_colour::kCurrentDiffering;  // red in the low byte
      r.format.setForeground(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
      r.format.setFontWeight(QFont::Bold);
      ranges.push_back(r);
    }
    const bool selected = o.state & QStyle::State_Selected;
    for (const QVariant& t : terms) {
      const QPoint run = t.toPoint();
      if (run.x() < 0 || run.y() > text.size() || run.x() >= run.y()) continue;
      QTextLayout::FormatRange r;
      r.start = run.x();
      r.length = run.y() - run.x();
      if (!selected) r.format.setForeground(QColor(0xb0, 0x00, 0x00));
      r.format.setFontWeight(QFont::Bold);
      ranges.push_back(r);
    }
    layout.setFormats(ranges);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return;
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget);
    const double x = area.left() + std::max(0.0, (area.width() - line.naturalTextWidth()) / 2);
    const double y = area.top() + (area.height() - line.height()) / 2;
    painter->save();
    painter->setPen(o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    if (const QVariant brush = index.data(Qt::ForegroundRole); brush.canConvert<QBrush>() && !selected)
      painter->setPen(brush.value<QBrush>().color());
    painter->setClipRect(area);
    layout.draw(painter, QPointF(x, y));
    painter->restore();
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = index.column() == KwicModel::kLeft ? Qt::ElideLeft : Qt::ElideRight;
  }
};

ConcordanceOrder order_of_index(int i) {
  switch (i) {
    case 1: return ConcordanceOrder::kLeftContext;
    case 2: return ConcordanceOrder::kRightContext;
    default: return ConcordanceOrder::kTextOrder;
  }
}

int index_of_order(ConcordanceOrder order) {
  switch (order) {
    case ConcordanceOrder::kLeftContext: return 1;
    case ConcordanceOrder::kRightContext: return 2;
    default: return 0;
  }
}

}  // namespace

KwicPage::KwicPage(QWidget* parent) : QWidget(parent), model_(new KwicModel(this)) {
  setObjectName(QStringLiteral("kwicPage"));
  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("kwicCaption"));
  order_ = new QComboBox(this);
  order_->setObjectName(QStringLiteral("kwicOrder"));
  order_->addItems({QStringLiteral("按文本順序"), QStringLiteral("按上文排序"), QStringLiteral("按下文排序")});
  order_->setAccessibleName(QStringLiteral("排序"));
  auto* label = new QLabel(QStringLiteral("排序(&O)："), this);
  label->setBuddy(order_);
  body_only_ = new QCheckBox(QStringLiteral("只列正文"), this);
  body_only_->setObjectName(QStringLiteral("kwicBodyOnly"));
  body_only_->setToolTip(QStringLiteral("不列標題與著者行中的命中"));

  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("kwicView"));
  view_->setModel(model_);
  view_->setItemDelegate(new ContextDelegate(view_));
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  view_->setShowGrid(false);
  view_->setAlternatingRowColors(true);
  // Fixed row heights and column widths: nothing is measured over all rows.
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  // The two contexts share what the other columns leave, so the match
  // column sits in the middle of them and every hit lines up under the one
  // above it, however wide the page is.
  QHeaderView* header = view_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionResizeMode(KwicModel::kLeft, QHeaderView::Stretch);
  header->setSectionResizeMode(KwicModel::kRight, QHeaderView::Stretch);
  header->setStretchLastSection(false);
  header->setSectionsClickable(true);
  fit_columns();

  auto* top = new QHBoxLayout;
  top->setContentsMargins(4, 2, 4, 2);
  top->addWidget(caption_, 1);
  top->addWidget(label);
  top->addWidget(order_);
  // On a line of its own, so that the page asks the bar for no more width.
  auto* choices = new QHBoxLayout;
  choices->setContentsMargins(4, 0, 4, 2);
  choices->addWidget(body_only_);
  choices->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(top);
  layout->addLayout(choices);
  layout->addWidget(view_, 1);

  connect(order_, &QComboBox::currentIndexChanged, this, [this](int i) { sort_rows(order_of_index(i)); });
  connect(body_only_, &QCheckBox::toggled, this, [this](bool on) {
    // Counting the body hits reads the texts when there is no store yet.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ConcordanceOrder order = model_->order();
    model_->set_selection(on ? HitSelection::kBodyOnly : HitSelection::kAll);
    model_->sort_rows(order);
    QApplication::restoreOverrideCursor();
    view_->scrollToTop();
  });
  // A header click sorts as a concordance does: the left context column by
  // the left context, the right one by the right, any other by text order.
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    sort_rows(section == KwicModel::kLeft    ? ConcordanceOrder::kLeftContext
              : section == KwicModel::kRight ? ConcordanceOrder::kRightContext
                                             : ConcordanceOrder::kTextOrder);
  });
  connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) { activate_row(index.row()); });
  connect(view_, &QTableView::activated, this, [this](const QModelIndex& index) { activate_row(index.row()); });
}

KwicPage::~KwicPage() = default;

void KwicPage::set_caption(const QString& text) {
  caption_->setText(text);
  caption_->setToolTip(text);  // the whole caption, where the bar cuts it
}

void KwicPage::sort_rows(ConcordanceOrder order) {
  // Reading every text of a common character takes a moment.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  model_->sort_rows(order);
  QApplication::restoreOverrideCursor();
  order_->setCurrentIndex(index_of_order(model_->order()));
  view_->scrollToTop();
}

void KwicPage::apply_font(const QFont& font) {
  view_->setFont(font);
  view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
  fit_columns();
}

void KwicPage::fit_columns() {
  // Measured in the grid's own font: a line label ("0001a01") and the
  // match never elide; titles and names take a few characters and elide.
  const QFontMetrics metrics(view_->font());
  const int em = metrics.horizontalAdvance(QChar(0x4E00));
  const int padding = 2 * view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 12;
  int match = 2 * em;
  if (model_->rowCount() > 0)
    match = std::max(match, metrics.horizontalAdvance(model_->index(0, KwicModel::kMatch).data().toString()));
  view_->setColumnWidth(KwicModel::kTitle, 7 * em + padding);
  view_->setColumnWidth(KwicModel::kAuthor, 4 * em + padding);
  view_->setColumnWidth(KwicModel::kDynasty, 2 * em + padding);
  // Room for a line label with one mark before it (題, 著; 底, 修).
  view_->setColumnWidth(KwicModel::kLine, metrics.horizontalAdvance(QStringLiteral("題 0000a00")) + padding);
  view_->setColumnWidth(KwicModel::kMatch, match + padding);
}

void KwicPage::activate_row(int row) {
  Concordance* concordance = model_->concordance();
  if (!concordance || row < 0) return;
  const TLine* line = concordance->line_of_row(static_cast<size_t>(row));
  if (!line) return;
  emit hit_activated(line->index(), concordance->text_hit_of_row(static_cast<size_t>(row)));
}

}  // namespace corvel

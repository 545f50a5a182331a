#include "shell/scans/file_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace corvel {
namespace {

// The grey around the page, and the space between the page and the edge.
constexpr int kMargin = 8;
const QColor kDeskColour(0x80, 0x84, 0x8a);
// Below this the pane is taken as hidden (a splitter row of 0 pixels), and a
// fit waits until the pane has room.
constexpr int kSmallestViewport = 16;

bool is_pane_key(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  switch (key->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return mods == Qt::NoModifier || mods == Qt::ControlModifier;
    case Qt::Key_Space:
    case Qt::Key_Backspace:
      return mods == Qt::NoModifier;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
      return mods == Qt::NoModifier || mods == Qt::ControlModifier;
    case Qt::Key_0:
      return mods == Qt::ControlModifier;
    default:
      return false;
  }
}

}  // namespace

// The page on its desk, or the text shown instead of a page.
class PageCanvas : public QWidget {
 public:
  explicit PageCanvas(CFileView* view) : QWidget(view), view_(view) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("pageCanvas"));
  }
  QString text;  // shown instead of the page when not empty

  // The page centred across the canvas, at the margin from its top.
  QRect page_rect() const {
    const QImage& image = view_->page_image();
    if (image.isNull() || !text.isEmpty()) return {};
    const QSize logical = image.deviceIndependentSize().toSize();
    return QRect(QPoint(std::max(kMargin, (width() - logical.width()) / 2), kMargin), logical);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), text.isEmpty() ? kDeskColour : palette().color(QPalette::Window));
    if (!text.isEmpty()) {
      QFont font = painter.font();
      font.setPointSizeF(font.pointSizeF() * 1.2);
      painter.setFont(font);
      painter.setPen(palette().color(QPalette::WindowText));
      const QRect area = rect().adjusted(24, 24, -24, -24);
      painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
      return;
    }
    const QImage& image = view_->page_image();
    if (image.isNull()) return;
    const QRect page = page_rect();
    painter.fillRect(page.translated(3, 3), QColor(0, 0, 0, 60));
    painter.drawImage(page.topLeft(), image);
    emit view_->page_painted(view_->current_page());
  }

 private:
  CFileView* view_;
};

CFileView::CFileView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CFileView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetNoConstraint);

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("readerBar"));
  auto* row = new QHBoxLayout(bar_);
  row->setSizeConstraint(QLayout::SetNoConstraint);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(4);
  auto button = [this, row](const QString& name, const QString& text, const QString& tip, void (CFileView::*slot)()) {
    auto* b = new QToolButton(bar_);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, slot);
    row->addWidget(b);
    return b;
  };
  previous_ = button(QStringLiteral("previousPage"), QStringLiteral("上一頁"), QStringLiteral("上一頁 (PageUp)"),
                     &CFileView::previous_page);
  next_ = button(QStringLiteral("nextPage"), QStringLiteral("下一頁"), QStringLiteral("下一頁 (PageDown)"),
                 &CFileView::next_page);
  row->addWidget(new QLabel(QStringLiteral("第"), bar_));
  page_box_ = new QSpinBox(bar_);
  page_box_->setObjectName(QStringLiteral("pageNumber"));
  page_box_->setKeyboardTracking(false);
  page_box_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  page_box_->setAlignment(Qt::AlignRight);
  page_box_->setSpecialValueText(QStringLiteral(" "));
  page_box_->setMinimumWidth(page_box_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
  connect(page_box_, &QSpinBox::valueChanged, this, [this](int page) {
    if (page > 0) go_to_page(page);
  });
  row->addWidget(page_box_);
  page_count_label_ = new QLabel(bar_);
  page_count_label_->setObjectName(QStringLiteral("pageCount"));
  row->addWidget(page_count_label_);
  printed_label_ = new QLabel(bar_);
  printed_label_->setObjectName(QStringLiteral("printedPage"));
  printed_label_->setToolTip(QStringLiteral("印本的頁碼"));
  row->addWidget(printed_label_);
  row->addSpacing(12);
  zoom_out_ =
      button(QStringLiteral("zoomOut"), QStringLiteral("縮小"), QStringLiteral("縮小 (-)"), &CFileView::zoom_out);
  zoom_label_ = new QLabel(bar_);
  zoom_label_->setObjectName(QStringLiteral("zoomFactor"));
  zoom_label_->setMinimumWidth(zoom_label_->fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
  zoom_label_->setAlignment(Qt::AlignCenter);
  row->addWidget(zoom_label_);
  zoom_in_ = button(QStringLiteral("zoomIn"), QStringLiteral("放大"), QStringLiteral("放大 (+)"), &CFileView::zoom_in);
  fit_page_ = button(QStringLiteral("fitPage"), QStringLiteral("整頁"), QStringLiteral("顯示整頁 (Ctrl+0)"),
                     &CFileView::fit_page);
  fit_width_ = button(QStringLiteral("fitWidth"), QStringLiteral("適合寬度"), QStringLiteral("頁寬適合窗口"),
                      &CFileView::fit_width);
  fit_page_->setCheckable(true);
  fit_width_->setCheckable(true);
  row->addSpacing(12);
  file_label_ = new QLabel(bar_);
  file_label_->setObjectName(QStringLiteral("fileName"));
  file_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(file_label_, 1);
  layout->addWidget(bar_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("pageScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  canvas_ = new PageCanvas(this);
  scroll_->setWidget(canvas_);
  scroll_->installEventFilter(this);
  scroll_->viewport()->installEventFilter(this);
  canvas_->installEventFilter(this);
  layout->addWidget(scroll_, 1);

  setMinimumSize(0, 0);
  show_message(QStringLiteral("内嵌閱讀器：尚未打開掃描文件。"));
}

CFileView::~CFileView() = default;

QWidget* CFileView::canvas() const { return canvas_; }

QString CFileView::message() const { return canvas_->text; }

QRect CFileView::page_rect() const { return canvas_->page_rect(); }

bool CFileView::open_file(const QString& path, const QString& page) {
  printed_offset_.reset();
  source_.reset();
  state_.close();
  image_ = {};
  path_ = path;
  OpenedSource opened = open_page_source(path);
  if (!opened.source) {
    message_ = QStringLiteral("無法打開掃描文件：\n%1\n\n%2").arg(QDir::toNativeSeparators(path), opened.error);
    canvas_->text = message_;
    render_page(ScrollTo::kTop);
    return false;
  }
  source_ = std::move(opened.source);
  message_.clear();
  canvas_->text.clear();
  state_.open(source_->page_count(), page_index_from_text(page.toStdU16String()));
  rendered_for_ = {};
  render_page(ScrollTo::kTop);
  return true;
}

void CFileView::set_printed_offset(std::optional<int> offset) {
  printed_offset_ = offset;
  update_controls();
}

std::optional<int> CFileView::printed_page() const {
  if (!source_ || !printed_offset_) return std::nullopt;
  const int printed = state_.current_page() + 1 - *printed_offset_;
  if (printed < 1) return std::nullopt;
  return printed;
}

QString CFileView::printed_text() const { return printed_label_->text(); }

void CFileView::show_message(const QString& text) {
  printed_offset_.reset();
  source_.reset();
  state_.close();
  image_ = {};
  path_.clear();
  message_ = text;
  canvas_->text = text;
  render_page(ScrollTo::kTop);
}

void CFileView::next_page() {
  if (state_.next()) render_page(ScrollTo::kTop);
}

void CFileView::previous_page() {
  if (state_.previous()) render_page(ScrollTo::kTop);
}

void CFileView::first_page() {
  if (state_.first()) render_page(ScrollTo::kTop);
}

void CFileView::last_page() {
  if (state_.last()) render_page(ScrollTo::kTop);
}

void CFileView::go_to_page(int page) {
  if (state_.go_to(page - 1))
    render_page(ScrollTo::kTop);
  else
    update_controls();  // a typed number past the end shows the page kept
}

void CFileView::zoom_in() {
  if (!source_) return;
  state_.zoom_in(shown_factor_);
  render_page(ScrollTo::kKeep);
}

void CFileView::zoom_out() {
  if (!source_) return;
  state_.zoom_out(shown_factor_);
  render_page(ScrollTo::kKeep);
}

void CFileView::fit_page() {
  state_.fit_page();
  render_page(ScrollTo::kTop);
}

void CFileView::fit_width() {
  state_.fit_width();
  render_page(ScrollTo::kKeep);
}

QSize CFileView::viewport_for_fit() const {
  QSize size = scroll_->size();
  // A page fitted to the width is usually taller than the pane: room is
  // kept for the vertical scroll bar, so that its coming does not change
  // the width the page was fitted to.
  if (state_.zoom_mode() == PageViewState::ZoomMode::kFitWidth) {
    size.rwidth() -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
  }
  return size - QSize(2 * kMargin + 3, 2 * kMargin + 3);
}

void CFileView::render_page(ScrollTo scroll) {
  update_controls();
  if (!source_) {
    canvas_->setMinimumSize(0, 0);
    canvas_->resize(scroll_->viewport()->size());
    canvas_->update();
    return;
  }
  const int page = state_.current_page();
  const QSize fit = viewport_for_fit();
  const bool fitting = state_.zoom_mode() != PageViewState::ZoomMode::kFixed;
  if (fitting && (fit.width() < kSmallestViewport || fit.height() < kSmallestViewport)) {
    // Hidden: drawn when the pane gets room (the scroll area's resize).
    rendered_for_ = {};
    image_ = {};
    canvas_->update();
    return;
  }
  const QSizeF points = source_->page_size(page);
  if (points.isEmpty()) {
    image_ = {};
    canvas_->text = QStringLiteral("第%1頁無法讀取。").arg(page + 1);
    canvas_->update();
    return;
  }
  const double screen_per_point = logicalDpiX() / 72.0;
  const QSizeF printed = points * screen_per_point;
  double factor = state_.factor_for(printed.width(), printed.height(), fit.width(), fit.height());
  const qreal ratio = devicePixelRatioF();
  QSizeF pixels = printed * factor * ratio;
  // However far a page is zoomed, or however large a damaged file says it
  // is, one page never takes more than kMaxPagePixels.
  const double area = pixels.width() * pixels.height();
  if (area > double(kMaxPagePixels)) {
    const double shrink = std::sqrt(double(kMaxPagePixels) / area) * 0.999;
    factor *= shrink;
    pixels *= shrink;
  }
  const QSize device(std::max(1, int(std::lround(pixels.width()))), std::max(1, int(std::lround(pixels.height()))));
  image_ = source_->render(page, device);
  if (image_.isNull()) {
    canvas_->text = source_->error();
  } else {
    canvas_->text.clear();
    image_.setDevicePixelRatio(ratio);
  }
  shown_factor_ = factor;
  rendered_for_ = fit;
  const QSize logical = image_.isNull() ? QSize() : image_.deviceIndependentSize().toSize();
  const QSize needed = logical + QSize(2 * kMargin + 3, 2 * kMargin + 3);
  canvas_->setMinimumSize(needed);
  // Sized at once, so that the scroll bars know their range before the
  // scroll below.
  canvas_->resize(needed.expandedTo(scroll_->viewport()->size()));
  QScrollBar* bar = scroll_->verticalScrollBar();
  if (scroll == ScrollTo::kTop) bar->setValue(bar->minimum());
  if (scroll == ScrollTo::kBottom) bar->setValue(bar->maximum());
  update_controls();
  canvas_->update();
  if (!image_.isNull()) emit page_shown(page + 1);
}

void CFileView::update_controls() {
  const bool open = source_ != nullptr;
  previous_->setEnabled(state_.can_previous());
  next_->setEnabled(state_.can_next());
  {
    const QSignalBlocker block(page_box_);
    page_box_->setEnabled(open);
    page_box_->setRange(open ? 1 : 0, std::max(state_.page_count(), open ? 1 : 0));
    page_box_->setValue(open ? state_.current_page() + 1 : 0);
  }
  page_count_label_->setText(open ? QStringLiteral("頁，共%1頁").arg(state_.page_count()) : QStringLiteral("頁"));
  if (const std::optional<int> printed = printed_page()) {
    printed_label_->setText(QStringLiteral("（印本第%1頁）").arg(*printed));
  } else {
    printed_label_->setText(open && printed_offset_ ? QStringLiteral("（卷首）") : QString());
  }
  zoom_out_->setEnabled(open && shown_factor_ > PageViewState::kMinZoom * 1.001);
  zoom_in_->setEnabled(open && shown_factor_ < PageViewState::kMaxZoom * 0.999);
  zoom_label_->setText(open ? QStringLiteral("%1%").arg(std::lround(shown_factor_ * 100)) : QString());
  fit_page_->setEnabled(open);
  fit_width_->setEnabled(open);
  fit_page_->setChecked(state_.zoom_mode() == PageViewState::ZoomMode::kFitPage);
  fit_width_->setChecked(state_.zoom_mode() == PageViewState::ZoomMode::kFitWidth);
  const QString native = QDir::toNativeSeparators(path_);
  file_label_->setText(path_.isEmpty() ? QString() : QFileInfo(path_).fileName());
  file_label_->setToolTip(native);
}

bool CFileView::scroll_page(int direction) {
  QScrollBar* bar = scroll_->verticalScrollBar();
  if (direction > 0 ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum()) return false;
  bar->setValue(bar->value() + direction * std::max(bar->pageStep() - 2 * bar->singleStep(), 1));
  return true;
}

bool CFileView::handle_key(QKeyEvent* key) {
  const bool control = key->modifiers() & Qt::ControlModifier;
  switch (key->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Space:
      if (!scroll_page(1) && state_.next()) render_page(ScrollTo::kTop);
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_Backspace:
      if (!scroll_page(-1) && state_.previous()) render_page(ScrollTo::kBottom);
      return true;
    case Qt::Key_Home:
      first_page();
      return true;
    case Qt::Key_End:
      last_page();
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoom_in();
      return true;
    case Qt::Key_Minus:
      zoom_out();
      return true;
    case Qt::Key_0:
      if (control) fit_page();
      return control;
    default: return false;
  }
}

bool CFileView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas_ || watched == scroll_ || watched == scroll_->viewport()) {
    switch (event->type()) {
      case QEvent::ShortcutOverride: {
        // Taken here, the keys reach the pane instead of the frame's
        // accelerators (PageUp and PageDown step through the texts there).
        auto* key = static_cast<QKeyEvent*>(event);
        if (is_pane_key(key)) {
          event->accept();
          return true;
        }
        break;
      }
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (is_pane_key(key) && handle_key(key)) return true;
        break;
      }
      case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
          const int delta = wheel->angleDelta().y();
          if (delta > 0) zoom_in();
          if (delta < 0) zoom_out();
          return true;
        }
        break;
      }
      case QEvent::Resize:
        if (watched == scroll_ && state_.zoom_mode() != PageViewState::ZoomMode::kFixed && source_ &&
            viewport_for_fit() != rendered_for_) {
          render_page(ScrollTo::kKeep);
        }
        break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CFileView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!source_) canvas_->resize(scroll_->viewport()->size());
}

void CFileView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (source_ && image_.isNull()) render_page(ScrollTo::kTop);
}

}  // namespace corvel

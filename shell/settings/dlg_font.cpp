/*
 * Builds and runs a modal font dialog over its own copy of the values. The handlers of the boxes
 * and colour buttons write into that copy, while the face, and a style typed by name, are read
 * from their boxes when the result is asked for. The controls are created, laid out and connected
 * first, then filled, because the fills and the sample drawing use the control pointers without
 * checking them. The caller's values are replaced only after the dialog is accepted, and the last
 * function carries them on into a font object and applies it.
 */
#include "shell/settings/dlg_font.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "shell/device_fonts.h"
#include "shell/settings/installed_fonts.h"
#include "shell/settings/simple_combo_box.h"

namespace corvel {
namespace {

// The length is passed on, so the view needs no terminator, and the QString holds its own copy of
// the characters.
QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The sample's text: the dialog's own caption, then a line of classical
// text, which is what the fonts will mostly set.
const QString kSampleText = QStringLiteral("字體舉例 Sample Text\n天地玄黃，宇宙洪荒。日月盈昃，辰宿列張。");

// The one place where an id becomes an object name: 1034 gives "control1034". The builders set
// these names and control() searches by them, so both must go through here.
QString control_name(int id) { return QStringLiteral("control%1").arg(id); }

}  // namespace

// Packs red lowest and blue highest: red 0x12, green 0x34, blue 0x56 gives 0x563412. Alpha is
// dropped.
uint32_t rgb_from_color(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
         static_cast<uint32_t>(color.blue()) << 16;
}

CDlgFont::CDlgFont(const FontDialogValues& values, bool with_colours, QWidget* parent)
    : QDialog(parent), values_(values), with_colours_(with_colours), size_before_typing_(values.size) {
  setObjectName(QStringLiteral("CDlgFont%1").arg(kTemplateId));
  setWindowTitle(QStringLiteral("字體"));
  build_controls();

  // The steps of opening, in order.
  fill_face_box();
  size_box_->set_text(QString::number(values_.size));
  // A size outside the list, such as 13, finds no item; value(0) is then null and the row passed
  // on is -1.
  size_box_->select_row(size_box_->list()->row(
      size_box_->list()->findItems(QString::number(values_.size), Qt::MatchExactly).value(0)));
  paint_swatch(text_swatch_, values_.text_colour);
  paint_swatch(back_swatch_, values_.back_colour);
  // The colour controls are created in either case and only hidden, so their pointers and
  // connections hold without colours too.
  for (QWidget* w : std::initializer_list<QWidget*>{text_swatch_, back_swatch_, text_button_, back_button_, text_label_,
                                                    back_label_}) {
    w->setVisible(with_colours_);
  }
  // A style number outside the list asks for row -1 rather than for a row that does not exist.
  style_box_->select_row(values_.style >= 0 && values_.style < style_box_->count() ? values_.style : -1);
  sample_->setPlainText(kSampleText);
  draw_sample();
  // Comes after fill_face_box because it looks up the character sets of the face box's text; it
  // also draws the sample again.
  fill_charset_box();
  face_box_->edit()->setFocus();
  face_box_->edit()->selectAll();
}

void CDlgFont::build_controls() {
  QLabel* face_label = build_font_boxes();
  build_sample();
  build_colour_controls();
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName(control_name(kOkButton));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  cancel->setObjectName(control_name(kCancelButton));
  // A push button in a dialog is auto-default unless told otherwise, and would take Enter over
  // while focused. With this off, Enter stays with 确定; the colour buttons are set the same way.
  cancel->setAutoDefault(false);
  lay_out(face_label, ok, cancel);
  set_tab_order(ok, cancel);
  connect_controls(ok, cancel);
}

// The face, style and size boxes, each an edit over its open list; returns
// the label over the face box.
QLabel* CDlgFont::build_font_boxes() {
  auto* face_label = new QLabel(QStringLiteral("字體"), this);
  face_label->setObjectName(control_name(kFaceLabel));
  auto box = [this](int id, const QString& name, const QStringList& entries) {
    auto* combo = new SimpleComboBox(this);
    combo->setObjectName(control_name(id));
    combo->edit()->setAccessibleName(name);
    // The face box passes no entries here and gets its list later, in fill_face_box.
    if (!entries.isEmpty()) combo->set_entries(entries);
    return combo;
  };
  face_box_ = box(kFaceBox, QStringLiteral("字體"), {});
  face_label->setBuddy(face_box_->edit());
  QStringList styles;
  for (std::u16string_view name : dialog_style_names()) styles << qs(name);
  style_box_ = box(kStyleBox, QStringLiteral("字形"), styles);
  QStringList sizes;
  for (int size : dialog_size_entries()) sizes << QString::number(size);
  size_box_ = box(kSizeBox, QStringLiteral("大小"), sizes);
  charset_box_ = new QComboBox(this);
  charset_box_->setObjectName(control_name(kCharsetBox));
  charset_box_->setAccessibleName(QStringLiteral("字符集"));
  return face_label;
}

void CDlgFont::build_sample() {
  sample_ = new QPlainTextEdit(this);
  sample_->setObjectName(control_name(kSample));
  sample_->setAccessibleName(QStringLiteral("字體舉例"));
  connect(sample_, &QPlainTextEdit::textChanged, this, [this] {
    // The sample holds at most 256 characters, as its edit is limited.
    const QString text = sample_->toPlainText();
    if (text.size() <= kSampleLimit) return;
    // Setting the text would emit textChanged and enter this handler again. Of 300 pasted
    // characters the first 256 stay, and the cursor, which setPlainText puts at the start, goes
    // back to the end so that typing goes on there.
    const QSignalBlocker blocker(sample_);
    sample_->setPlainText(text.left(kSampleLimit));
    sample_->moveCursor(QTextCursor::End);
  });
}

// For each of the two colours: its label, its swatch and its button.
void CDlgFont::build_colour_controls() {
  text_label_ = new QLabel(QStringLiteral("文字色"), this);
  text_label_->setObjectName(control_name(kTextColourLabel));
  back_label_ = new QLabel(QStringLiteral("背景色"), this);
  back_label_->setObjectName(control_name(kBackColourLabel));
  auto swatch = [this](int id) {
    auto* frame = new QFrame(this);
    frame->setObjectName(control_name(id));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setFixedSize(40, 20);
    // Without this the frame would not fill itself with the Window colour that paint_swatch puts
    // into its palette.
    frame->setAutoFillBackground(true);
    return frame;
  };
  text_swatch_ = swatch(kTextSwatch);
  back_swatch_ = swatch(kBackSwatch);
  auto button = [this](int id, const QString& name) {
    auto* b = new QPushButton(QStringLiteral("選擇"), this);
    b->setObjectName(control_name(id));
    b->setAccessibleName(name);
    b->setAutoDefault(false);
    return b;
  };
  text_button_ = button(kTextColourButton, QStringLiteral("選擇文字色"));
  back_button_ = button(kBackColourButton, QStringLiteral("選擇背景色"));
  text_label_->setBuddy(text_button_);
  back_label_->setBuddy(back_button_);
}

// Face, style and size side by side with their lists open, the buttons to
// the right; the character set under the face, then the sample across the
// three boxes, then the colours.
void CDlgFont::lay_out(QLabel* face_label, QPushButton* ok, QPushButton* cancel) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(face_label, 0, 0);
  grid->addWidget(face_box_, 1, 0);
  grid->addWidget(style_box_, 1, 1);
  grid->addWidget(size_box_, 1, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  // The column covers grid rows 1 to 4, and its stretch keeps both buttons at the top.
  grid->addLayout(buttons, 1, 3, 4, 1);
  grid->addWidget(charset_box_, 2, 0);
  grid->addWidget(sample_, 3, 0, 1, 3);
  auto* colours = new QHBoxLayout;
  colours->addWidget(text_label_);
  colours->addWidget(text_swatch_);
  colours->addWidget(text_button_);
  colours->addSpacing(16);
  colours->addWidget(back_label_);
  colours->addWidget(back_swatch_);
  colours->addWidget(back_button_);
  colours->addStretch(1);
  grid->addLayout(colours, 4, 0, 1, 3);
  // Extra width goes to the face column and extra height to the sample's row; the style and size
  // boxes have fixed widths.
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(3, 1);
  face_box_->setMinimumSize(220, 170);
  style_box_->setFixedWidth(100);
  size_box_->setFixedWidth(64);
  sample_->setMinimumHeight(90);
}

// Tab walks the controls as they are laid out, the buttons last.
void CDlgFont::set_tab_order(QPushButton* ok, QPushButton* cancel) {
  QWidget* const order[] = {face_box_->edit(), style_box_->edit(), size_box_->edit(), charset_box_, sample_,
                            text_button_,      back_button_,       ok,                cancel};
  // Each call places one widget directly after the one before it, so the pairs must be linked from
  // front to back. The combo boxes take part through their edits.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void CDlgFont::connect_controls(QPushButton* ok, QPushButton* cancel) {
  connect(face_box_, &SimpleComboBox::chosen, this, &CDlgFont::on_face_chosen);
  connect(style_box_, &SimpleComboBox::chosen, this, &CDlgFont::on_style_chosen);
  connect(size_box_, &SimpleComboBox::chosen, this, &CDlgFont::on_size_chosen);
  connect(size_box_, &SimpleComboBox::edited, this, &CDlgFont::on_size_edited);
  // activated is emitted for the user's choice only, so the setCurrentIndex in fill_charset_box
  // does not come back through on_charset_chosen.
  connect(charset_box_, &QComboBox::activated, this, &CDlgFont::on_charset_chosen);
  // The colour goes by reference into values_, so choose_colour changes the dialog's copy in
  // place.
  connect(text_button_, &QPushButton::clicked, this, [this] { choose_colour(values_.text_colour, text_swatch_); });
  connect(back_button_, &QPushButton::clicked, this, [this] { choose_colour(values_.back_colour, back_swatch_); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgFont::fill_face_box() {
  QStringList faces;
  for (const std::u16string& face : face_box_entries(installed_faces())) faces << qs(face);
  face_box_->set_entries(faces);
  std::vector<std::u16string> entries;
  entries.reserve(static_cast<size_t>(faces.size()));
  for (const QString& f : faces) entries.push_back(f.toStdU16String());
  // The match is by beginning, not by whole name: a stored face "Ming" would pick the first entry
  // that starts so, such as "MingLiU".
  const int row = first_entry_beginning_with(entries, values_.face);
  face_box_->select_row(row);
  // A face that is not installed stays in the edit, so that confirming
  // without choosing keeps it rather than emptying the face.
  if (row < 0) face_box_->set_text(qs(values_.face));
}

// The row is not needed, because fill_charset_box reads the face from the box's text; that text
// must already be the chosen face when the signal arrives.
void CDlgFont::on_face_chosen(int) { fill_charset_box(); }

void CDlgFont::fill_charset_box() {
  charset_box_->clear();
  for (const CharsetName& c : charset_box_entries(charsets_of_face(face_box_->text()))) {
    charset_box_->addItem(qs(c.name), c.value);
  }
  // The first entry becomes the current character set, in the box and in values_ alike. When the
  // face yields no entries the box stays empty and values_.charset keeps its value.
  if (charset_box_->count() > 0) {
    charset_box_->setCurrentIndex(0);
    values_.charset = static_cast<uint8_t>(charset_box_->itemData(0).toInt());
  }
  draw_sample();
}

void CDlgFont::on_style_chosen(int row) {
  // The row is stored as the style number, so the list must keep the order of dialog_style_names.
  values_.style = row;
  draw_sample();
}

void CDlgFont::on_size_chosen(int row) {
  // A chosen entry passes the same check as typed text. Once accepted it also becomes the size
  // that later unusable typing falls back to.
  if (const std::optional<int> size = accepted_size(size_box_->entry(row).toStdU16String())) {
    values_.size = *size;
    size_before_typing_ = *size;
    draw_sample();
  }
}

// The typed text is taken as a whole: "100" typed digit by digit passes
// through "10" on its way, which must not become the size once "100" is
// refused. Text that is no size leaves the size as it was before typing.
void CDlgFont::on_size_edited(const QString& text) {
  // With 12 before typing, "1" gives 12, "10" gives 10 and "100" gives 12 again.
  // size_before_typing_ is not moved here, or the 10 would survive.
  values_.size = accepted_size(text.toStdU16String()).value_or(size_before_typing_);
}

void CDlgFont::on_charset_chosen(int index) {
  // An empty box has no item data, which would read as 0 and overwrite the character set.
  if (charset_box_->count() == 0) return;
  if (index < 0 || index >= charset_box_->count()) index = 0;
  values_.charset = static_cast<uint8_t>(charset_box_->itemData(index).toInt());
}

// On cancel the colour keeps its value, and the swatch and sample are repainted with it unchanged.
// The chooser opens on the current colour.
void CDlgFont::choose_colour(uint32_t& colour, QFrame* swatch) {
  QColorDialog chooser(color_from_rgb(colour), this);
  chooser.setObjectName(QStringLiteral("colour_chooser"));
  chooser.setWindowTitle(QStringLiteral("顏色"));
  if (chooser.exec() == QDialog::Accepted && chooser.currentColor().isValid())
    colour = rgb_from_color(chooser.currentColor());
  paint_swatch(swatch, colour);
  draw_sample();
}

void CDlgFont::paint_swatch(QFrame* swatch, uint32_t colour) {
  QPalette p = swatch->palette();
  p.setColor(QPalette::Window, color_from_rgb(colour));
  swatch->setPalette(p);
  swatch->update();
}

void CDlgFont::draw_sample() {
  // The face comes from the box's text rather than values_.face, which the handlers here do not
  // update; size, style and colours come from values_.
  QFont font(face_box_->text());
  const int dpi = sample_->logicalDpiY() > 0 ? sample_->logicalDpiY() : 96;
  // The height is negated because setPixelSize takes only sizes above zero; the lower bound of 1
  // covers a result of zero or less.
  font.setPixelSize(std::max(1, -font_height_for(values_.size, TDeviceContext{false, dpi})));
  font.setWeight(font_weight_for(values_.style) == kWeightBold ? QFont::Bold : QFont::Normal);
  font.setItalic(font_italic_for(values_.style));
  sample_->setFont(font);
  QPalette p = sample_->palette();
  // Without colours the sample is plain black on white, whatever colours values_ carries.
  p.setColor(QPalette::Text, with_colours_ ? color_from_rgb(values_.text_colour) : QColor(Qt::black));
  p.setColor(QPalette::Base, with_colours_ ? color_from_rgb(values_.back_colour) : QColor(Qt::white));
  sample_->setPalette(p);
  sample_->viewport()->update();
  ++sample_draws_;
}

int CDlgFont::style_from_box() const {
  // Typed text counts when it equals a style name after trimming: " 粗體 " gives 2. Anything else,
  // an emptied box included, falls back to the style last stored.
  const int typed = entry_equal_to(dialog_style_names(), style_box_->text().trimmed().toStdU16String());
  if (typed >= 0) return typed;
  return values_.style;
}

FontDialogValues CDlgFont::values() const {
  // Works on a copy, so asking for the values leaves the dialog's own state as it is.
  FontDialogValues v = values_;
  const QString face = face_box_->text().trimmed();
  // An emptied face box keeps the face the font had: a font needs a face.
  if (!face.isEmpty()) v.face = face.toStdU16String();
  v.style = style_from_box();
  return v;
}

QWidget* CDlgFont::control(int id) const { return findChild<QWidget*>(control_name(id)); }

QFont CDlgFont::sample_font() const { return sample_->font(); }

bool CDlgFont::edit_values(FontDialogValues& values, bool with_colours, QWidget* parent) {
  CDlgFont dialog(values, with_colours, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  values = dialog.values();
  return true;
}

bool EditWithDialog(TFontAndColor& font, QWidget* parent) {
  FontDialogValues values = dialog_values_of(font);
  if (!CDlgFont::edit_values(values, /*with_colours=*/true, parent)) return false;
  assign_dialog_values(font, values);
  // Comes last, when all the values are already in the font.
  font.apply();
  return true;
}

}  // namespace corvel

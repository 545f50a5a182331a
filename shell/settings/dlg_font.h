#pragma once
// CDlgFont: the font and colour dialog (template 243, "字體") through
// which the user sets the catalogue, title, body and note fonts. A thin
// dialog over FontDialogValues: the values are copied in, edited under the
// rules of font_dialog_model.h, and handed back when the user confirms.
//
//   1034 face (simple combo, sorted)     1037 style (simple combo)
//   1039 size (simple combo, typed too)  1043 character set (drop-down list)
//   1042 sample (multi-line, 256 chars)  1047 / 1048 text / back colour swatch
//   1045 / 1046 "選擇" (choose colour)   1049 / 1050 "文字色" / "背景色"
//   1003 "字體"                          1 "确定" / 2 "取消"
#include <QDialog>

#include "shell/settings/font_dialog_model.h"

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvel {

class SimpleComboBox;

class CDlgFont : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 243;
  enum ControlId {
    kFaceBox = 1034,
    kStyleBox = 1037,
    kSizeBox = 1039,
    kCharsetBox = 1043,
    kSample = 1042,
    kTextSwatch = 1047,
    kBackSwatch = 1048,
    kTextColourButton = 1045,
    kBackColourButton = 1046,
    kTextColourLabel = 1049,
    kBackColourLabel = 1050,
    kFaceLabel = 1003,
    kOkButton = 1,
    kCancelButton = 2,
  };
  static constexpr int kSampleLimit = 256;

  // The dialog opened on values; the colour controls are shown and used
  // only with with_colours.
  CDlgFont(const FontDialogValues& values, bool with_colours, QWidget* parent = nullptr);

  // Runs the dialog modally. On "确定" values become the dialog's and true
  // is returned; on "取消" values are untouched.
  static bool edit_values(FontDialogValues& values, bool with_colours, QWidget* parent = nullptr);

  // What confirming would hand back now: the face from the face box's
  // text, the style from the style box, the other values as last accepted.
  FontDialogValues values() const;

  // The control with this id, or null.
  QWidget* control(int id) const;
  // The font the sample is drawn in now.
  QFont sample_font() const;
  // How many times the sample was drawn (the rules say when it is).
  int sample_draw_count() const { return sample_draws_; }

 private:
  // The controls, in the steps below: boxes, sample, colours, buttons,
  // layout, tab order, connections.
  void build_controls();
  QLabel* build_font_boxes();
  void build_sample();
  void build_colour_controls();
  void lay_out(QLabel* face_label, QPushButton* ok, QPushButton* cancel);
  void set_tab_order(QPushButton* ok, QPushButton* cancel);
  void connect_controls(QPushButton* ok, QPushButton* cancel);
  void fill_face_box();
  void on_face_chosen(int row);
  void fill_charset_box();
  void on_style_chosen(int row);
  void on_size_chosen(int row);
  void on_size_edited(const QString& text);
  void on_charset_chosen(int index);
  void choose_colour(uint32_t& colour, QFrame* swatch);
  void paint_swatch(QFrame* swatch, uint32_t colour);
  void draw_sample();
  int style_from_box() const;

  FontDialogValues values_;
  bool with_colours_;
  int size_before_typing_;
  int sample_draws_ = 0;
  SimpleComboBox* face_box_ = nullptr;
  SimpleComboBox* style_box_ = nullptr;
  SimpleComboBox* size_box_ = nullptr;
  QComboBox* charset_box_ = nullptr;
  QPlainTextEdit* sample_ = nullptr;
  QFrame* text_swatch_ = nullptr;
  QFrame* back_swatch_ = nullptr;
  QPushButton* text_button_ = nullptr;
  QPushButton* back_button_ = nullptr;
  QLabel* text_label_ = nullptr;
  QLabel* back_label_ = nullptr;
};

// Part of a font's life that needs a window: opens the dialog on the font's
// six values and, when the user confirms, copies them back and applies the
// font. False (the font untouched) on cancel.
bool EditWithDialog(TFontAndColor& font, QWidget* parent);

// A colour in the system's layout (red in the low byte) from a QColor.
uint32_t rgb_from_color(const QColor& color);

}  // namespace corvel

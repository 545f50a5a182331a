#include "shell/frame/frame_fonts.h"

#include <QFontDatabase>
#include <QPoint>
#include <QTabBar>
#include <QTabWidget>
#include <vector>

#include "corpus/catalogue/dir_base.h"
#include "render/fshow.h"
#include "shell/browse/browse_panels.h"
#include "shell/command_table.h"
#include "shell/corpus_directories.h"
#include "shell/fshow_pane.h"
#include "shell/navigation_model.h"
#include "shell/reading_fonts.h"
#include "shell/settings/dlg_font.h"
#include "text/file_bytes.h"

namespace corvel {
namespace {

// Far above any glyph font; a larger file is not pulled into memory.
constexpr uint64_t kMaxGlyphFontBytes = uint64_t{256} << 20;

}  // namespace

FrameFonts::FrameFonts(const FrameFontParts& parts) : parts_(parts) {}

FrameFonts::~FrameFonts() { unregister_glyph_font(); }

void FrameFonts::set_up() {
  font_window_.set_widget(parts_.browse.tree());
  catalogue_font_.SetReferenceWindow(&font_window_);
  ReadingFonts& fonts = reading_fonts();
  fonts.body.SetReferenceWindow(&font_window_);
  fonts.title.SetReferenceWindow(&font_window_);
  fonts.note.SetReferenceWindow(&font_window_);
}

void FrameFonts::register_glyph_font(const QString& application_folder) {
  // The bytes are read here, through the reader that refuses a FIFO or
  // device at once, rather than by the font database, whose open would
  // wait on a FIFO for ever.
  unregister_glyph_font();
  std::vector<uint8_t> bytes;
  const std::string path = (application_folder + QStringLiteral("/font/VTBZ.ttf")).toStdString();
  if (read_file_bytes(path, bytes, kMaxGlyphFontBytes)) {
    glyph_font_id_ = QFontDatabase::addApplicationFontFromData(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  }
}

void FrameFonts::unregister_glyph_font() {
  if (glyph_font_id_ >= 0) QFontDatabase::removeApplicationFont(glyph_font_id_);
  glyph_font_id_ = -1;
}

void FrameFonts::apply_catalogue_font() {
  catalogue_font_.apply();
  const QFont font = device_font(catalogue_font_);
  // The font's default colours (black on white) stand for the desktop's
  // own: the lists then follow its palette, a dark one included.
  const bool own_colours = catalogue_font_.textColour != 0x000000 || catalogue_font_.backColour != 0xFFFFFF;
  parts_.browse.apply_catalogue_font(font, own_colours ? color_from_rgb(catalogue_font_.textColour) : QColor(),
                                     own_colours ? color_from_rgb(catalogue_font_.backColour) : QColor());
  // The tab captions are set at the catalogue face's 12 pixels.
  QFont caption = font;
  caption.setPixelSize(12);
  parts_.catalogue_tab.tabBar()->setFont(caption);
  parts_.list_tab.tabBar()->setFont(caption);
}

void FrameFonts::edit_catalogue_font() {
  if (EditWithDialog(catalogue_font_, &parts_.dialog_parent)) apply_catalogue_font();
}

void FrameFonts::edit_text_font(int command) {
  // A catalogue without texts has nothing for these fonts to show.
  DDir* catalogue = parts_.directories.current();
  if (!catalogue || catalogue->kind() == 0) return;
  ReadingFonts& fonts = reading_fonts();
  TRichEditFont& font = command == cmd::kBodyFont ? fonts.body : command == cmd::kTitleFont ? fonts.title : fonts.note;
  if (EditWithDialog(font, &parts_.dialog_parent)) text_font_changed();
}

void FrameFonts::text_font_changed() {
  rebuild_reading_styles();
  if (!parts_.navigation.book().is_open()) return;
  // The part on screen again, in the new fonts, with its open notes and
  // at the place the reader was: the character at the top stays at the
  // top, however the lines now wrap.
  FShow& show = parts_.pane.show();
  const int top = show.cursorForPosition(QPoint(0, 0)).position();
  show.refresh(true);
  show.scroll_to_position(top);
}

}  // namespace corvel

// The font commands of the main frame: 43005 sets the catalogue font, 43007,
// 43008 and 43009 the body, title and note fonts of the reading pane.
#include <QPoint>

#include "corpus/catalogue/dir_base.h"
#include "render/fshow.h"
#include "shell/command_table.h"
#include "shell/fshow_pane.h"
#include "shell/frame/main_frame.h"
#include "shell/reading_fonts.h"
#include "shell/settings/dlg_font.h"

namespace corvel {

void CMainFrame::EditCatalogueFont() {
  if (EditWithDialog(catalogue_font_, this)) ApplyCatalogueFont();
}

void CMainFrame::EditTextFont(int command) {
  // A catalogue without texts has nothing for these fonts to show.
  DDir* catalogue = directories_.current();
  if (!catalogue || catalogue->kind() == 0) return;
  ReadingFonts& fonts = reading_fonts();
  TRichEditFont& font = command == cmd::kBodyFont ? fonts.body : command == cmd::kTitleFont ? fonts.title : fonts.note;
  if (EditWithDialog(font, this)) TextFontChanged();
}

void CMainFrame::TextFontChanged() {
  rebuild_reading_styles();
  if (!navigation_.book().is_open()) return;
  // The part on screen again, in the new fonts, with its open notes and
  // at the place the reader was: the character at the top stays at the
  // top, however the lines now wrap.
  FShow& show = text_view_->Pane().show();
  const int top = show.cursorForPosition(QPoint(0, 0)).position();
  show.Refresh(true);
  show.ScrollToPosition(top);
}

}  // namespace corvel

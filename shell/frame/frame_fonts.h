#pragma once
// The window's fonts: the catalogue font it owns, the reading fonts it
// measures and edits, and the supplementary glyph font registered for the
// life of the window. Commands 43005 (catalogue font) and 43007 to 43009
// (body, title and note fonts) end here.
//
// Ownership: the window owns this object and every part named in
// FrameFontParts, which must outlive it.
#include <QString>

#include "render/fonts.h"
#include "shell/device_fonts.h"

class QTabWidget;
class QWidget;

namespace corvel {

class BrowsePanels;
class CFShowPane;
class CorpusDirectories;
class NavigationModel;

struct FrameFontParts {
  QWidget& dialog_parent;
  BrowsePanels& browse;  // the tree measures the fonts; the panels show the catalogue font
  // The two tab strips, whose captions follow the catalogue face.
  QTabWidget& catalogue_tab;
  QTabWidget& list_tab;
  CFShowPane& pane;
  NavigationModel& navigation;
  CorpusDirectories& directories;
};

class FrameFonts {
 public:
  explicit FrameFonts(const FrameFontParts& parts);
  ~FrameFonts();
  FrameFonts(const FrameFonts&) = delete;
  FrameFonts& operator=(const FrameFonts&) = delete;

  // Gives every font the catalogue tree as its reference window (done once,
  // before the settings assign faces).
  void set_up();
  // Registers font/VTBZ.ttf of the application folder; a missing or
  // unreadable file is not reported and registers nothing.
  void register_glyph_font(const QString& application_folder);
  void unregister_glyph_font();
  // The font id of the registered glyph font, -1 without one.
  int glyph_font_id() const { return glyph_font_id_; }

  TFontAndColor& catalogue_font() { return catalogue_font_; }
  const QtFontReferenceWindow& reference_window() const { return font_window_; }
  // Builds the catalogue font and shows it in the tree, the grids, the
  // author browser and the tab captions.
  void apply_catalogue_font();
  // Commands 43005 and 43007 to 43009: the font dialog, then the new font
  // applied. The text fonts need a catalogue with texts.
  void edit_catalogue_font();
  void edit_text_font(int command);
  // After a title, body or note font changed and was applied: rebuilds the
  // style set and shows the part on screen again in the new fonts, at the
  // same place. The fonts are saved with the settings at close; the body
  // font's size is the one value a zoom of the reading pane changes.
  void text_font_changed();

 private:
  FrameFontParts parts_;
  TFontAndColor catalogue_font_;
  QtFontReferenceWindow font_window_;
  int glyph_font_id_ = -1;
};

}  // namespace corvel

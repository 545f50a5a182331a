#pragma once
// What the embedded reader pane shows of an open document: which page, and
// at which zoom. A plain class, so that the paging and zoom rules are
// checked without a window; the pane (file_view.h) draws what it says.
//
// Pages are 0-based here; the pane shows them 1-based. Without a document
// (page count 0) the current page is -1 and every step does nothing.
#include <string_view>

namespace corvel {

class PageViewState {
 public:
  enum class ZoomMode { kFitPage, kFitWidth, kFixed };

  // The zoom factors a step goes through (1.0 = the page at its printed
  // size on the screen), and the bounds any factor is kept within.
  static constexpr double kZoomSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0, 1.1,
                                          1.25, 1.5,  1.75, 2.0, 2.5,  3.0, 4.0};
  static constexpr double kMinZoom = 0.1;
  static constexpr double kMaxZoom = 8.0;

  // A new document of page_count pages, opened at page_index (clamped into
  // the document). The zoom mode is kept from the document before.
  void open(int page_count, int page_index);
  void close();

  int page_count() const { return page_count_; }
  int current_page() const { return current_page_; }

  // Each returns whether the current page changed.
  bool go_to(int page_index);
  bool next() { return go_to(current_page_ + 1); }
  bool previous() { return current_page_ > 0 && go_to(current_page_ - 1); }
  bool first() { return go_to(0); }
  bool last() { return go_to(page_count_ - 1); }
  bool can_next() const { return current_page_ + 1 < page_count_; }
  bool can_previous() const { return current_page_ > 0; }

  ZoomMode zoom_mode() const { return zoom_mode_; }
  void fit_page() { zoom_mode_ = ZoomMode::kFitPage; }
  void fit_width() { zoom_mode_ = ZoomMode::kFitWidth; }
  // A fixed factor, kept within the bounds.
  void set_zoom(double factor);
  // The next step above or below the factor shown now (which, in a fit
  // mode, is whatever the fit gave), as a fixed factor.
  void zoom_in(double shown_factor);
  void zoom_out(double shown_factor);

  // The factor to draw a page of page_width by page_height (any unit) in
  // a viewport of viewport_width by viewport_height (the same unit scaled by
  // the fixed factor 1.0); in a fixed mode, the fixed factor.
  double factor_for(double page_width, double page_height, double viewport_width, double viewport_height) const;

 private:
  int page_count_ = 0;
  int current_page_ = -1;
  ZoomMode zoom_mode_ = ZoomMode::kFitPage;
  double fixed_zoom_ = 1.0;
};

// The page a reader is asked for, as a 0-based page index: the decimal
// number at the start of the text, minus 1. Empty text, text without a
// leading number, and 0 give page 0; a number too large for an int gives the
// largest int (the pane then clamps it to the last page).
int page_index_from_text(std::u16string_view page);

}  // namespace corvel

#include "shell/scans/page_view_state.h"

#include <algorithm>
#include <climits>

namespace corvel {

void PageViewState::open(int page_count, int page_index) {
  page_count_ = std::max(page_count, 0);
  current_page_ = page_count_ == 0 ? -1 : std::clamp(page_index, 0, page_count_ - 1);
}

void PageViewState::close() {
  page_count_ = 0;
  current_page_ = -1;
}

bool PageViewState::go_to(int page_index) {
  if (page_count_ == 0) return false;
  const int target = std::clamp(page_index, 0, page_count_ - 1);
  if (target == current_page_) return false;
  current_page_ = target;
  return true;
}

void PageViewState::set_zoom(double factor) {
  zoom_mode_ = ZoomMode::kFixed;
  // NaN fails both comparisons of clamp; it means nothing sensible, so the
  // printed size stands in.
  fixed_zoom_ = factor == factor ? std::clamp(factor, kMinZoom, kMaxZoom) : 1.0;
}

void PageViewState::zoom_in(double shown_factor) {
  // A small tolerance, so that a fit that came out at 0.9999 of a step
  // still moves past that step.
  for (double step : kZoomSteps) {
    if (step > shown_factor * 1.001) return set_zoom(step);
  }
  set_zoom(std::min(shown_factor * 1.25, kMaxZoom));
}

void PageViewState::zoom_out(double shown_factor) {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
    if (*it < shown_factor * 0.999) return set_zoom(*it);
  }
  set_zoom(std::max(shown_factor * 0.8, kMinZoom));
}

double PageViewState::factor_for(double page_width, double page_height, double viewport_width,
                                 double viewport_height) const {
  if (zoom_mode_ == ZoomMode::kFixed) return fixed_zoom_;
  // A page of no size (a damaged document) is drawn at its printed size.
  if (!(page_width > 0) || !(page_height > 0)) return 1.0;
  const double across = viewport_width / page_width;
  const double factor =
      zoom_mode_ == ZoomMode::kFitWidth ? across : std::min(across, viewport_height / page_height);
  return std::clamp(factor, kMinZoom, kMaxZoom);
}

int page_index_from_text(std::u16string_view page) {
  long long number = 0;
  std::size_t i = 0;
  for (; i < page.size() && page[i] >= u'0' && page[i] <= u'9'; ++i) {
    number = number * 10 + (page[i] - u'0');
    if (number > INT_MAX) return INT_MAX;
  }
  return number > 0 ? static_cast<int>(number - 1) : 0;
}

}  // namespace corvel

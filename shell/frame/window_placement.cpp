#include "shell/frame/window_placement.h"

#include <algorithm>

namespace corvel {
namespace {

// Below this the panes and the tool bar do not fit side by side.
constexpr int kSmallestWidth = 640, kSmallestHeight = 480;
// A stored rectangle smaller than this is no window the program saved.
constexpr int kSmallestStored = 100;

// rect moved (and first shrunk) so that it lies inside room.
QRect inside(QRect rect, const QRect& room) {
  rect.setWidth(std::min(rect.width(), room.width()));
  rect.setHeight(std::min(rect.height(), room.height()));
  rect.moveLeft(std::clamp(rect.left(), room.left(), room.right() - rect.width() + 1));
  rect.moveTop(std::clamp(rect.top(), room.top(), room.bottom() - rect.height() + 1));
  return rect;
}

}  // namespace

QRect first_window_rectangle(const QRect& available) {
  QSize size(available.width() * 9 / 10, available.height() * 9 / 10);
  size = size.expandedTo(QSize(kSmallestWidth, kSmallestHeight)).boundedTo(available.size());
  QRect rect(QPoint(0, 0), size);
  rect.moveCenter(available.center());
  return inside(rect, available);
}

std::optional<QRect> placement_on_screens(const QRect& stored, const QList<QRect>& screens) {
  if (screens.isEmpty() || stored.width() < kSmallestStored || stored.height() < kSmallestStored) return std::nullopt;
  const QRect* best = &screens.front();
  qint64 best_overlap = -1;
  for (const QRect& screen : screens) {
    if (screen.contains(stored)) return stored;
    const QRect common = screen.intersected(stored);
    const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
    if (overlap > best_overlap) {
      best_overlap = overlap;
      best = &screen;
    }
  }
  return inside(stored, *best);
}

}  // namespace corvel

/*
 * Scales the reading pane's fonts on three shortcut actions and on Ctrl+wheel. Both routes end in
 * set_percent, which clamps the value, gives it to the pane as a factor (150 becomes 1.5) and then
 * emits changed.
 */
#include "shell/reading_zoom.h"

#include <QAction>
#include <QAbstractScrollArea>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "shell/fshow_pane.h"

namespace corvel {

ReadingZoom::ReadingZoom(QWidget& window, CFShowPane& pane, QObject* parent) : QObject(parent), pane_(pane) {
  auto make = [&](const QString& name, const QString& text, QList<QKeySequence> keys) {
    auto* action = new QAction(text, &window);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    return action;
  };
  // Ctrl+= as well: on most keyboards "+" is a shifted "=".
  in_ = make(QStringLiteral("zoom_in"), QStringLiteral("放大(&I)"),
             {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  out_ = make(QStringLiteral("zoom_out"), QStringLiteral("縮小(&O)"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  reset_ = make(QStringLiteral("zoom_reset"), QStringLiteral("原大(&0)"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
  connect(in_, &QAction::triggered, this, &ReadingZoom::zoom_in);
  connect(out_, &QAction::triggered, this, &ReadingZoom::zoom_out);
  connect(reset_, &QAction::triggered, this, &ReadingZoom::reset);
  // A scroll area receives its wheel events at the viewport, so the filter has to sit there and
  // not on the area itself.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(pane.widget())) area->viewport()->installEventFilter(this);
}

void ReadingZoom::set_percent(int percent) {
  percent = std::clamp(percent, kZoomMinimum, kZoomMaximum);
  // At a limit nothing is redone: from 300 zoom_in asks for 310, which is clamped to 300 and
  // returns here.
  if (percent == percent_) return;
  percent_ = percent;
  pane_.set_font_scale(percent_ / 100.0);
  emit changed(percent_);
}

bool ReadingZoom::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      // One event is one step, however large the delta. A delta of 0 changes nothing but is still
      // kept from the pane.
      const int delta = wheel->angleDelta().y();
      if (delta > 0) zoom_in();
      if (delta < 0) zoom_out();
      return true;  // not a scroll
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace corvel

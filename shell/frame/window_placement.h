#pragma once
// Where the main window goes on the screens there are: the first window's
// size from the room the screen leaves (its available geometry: without
// panels and docks), and a placement stored in the settings brought back
// onto the screens of today when the screens have changed since.
#include <QList>
#include <QRect>
#include <optional>

namespace corvel {

// The first window (no stored placement): nine tenths of the screen's
// available width and height, never smaller than the window's smallest
// useful size nor larger than the room itself, centred in it. The window
// system adds its frame and title bar outside this rectangle; the tenth
// left over is room for them.
QRect first_window_rectangle(const QRect& available);

// A stored rectangle on the screens whose available geometries are given:
// as stored when it lies wholly on one of them; otherwise on the screen it
// overlaps most (the first screen when it overlaps none), shrunk to fit
// that screen's room and moved inside it. None for a rectangle too small
// to be a window (a damaged file) or when there are no screens.
std::optional<QRect> placement_on_screens(const QRect& stored, const QList<QRect>& screens);

}  // namespace corvel

#pragma once
// How the current hit stands out from the others once a part is shown: the
// status bar's "第 n / m 筆", a mark over the current hit's characters on
// top of the formatter's hit colours, and the scroll that puts a hit about a
// third of the way down the pane, so that the text before it is in view.
#include <QString>

#include "text/hit_state.h"

class QTextDocument;

namespace corvel {

// "第 n / m 筆" for the current hit while hits are shown; empty otherwise.
QString hit_status_text(const HitState& hits);

// Marks the current hit's characters (from its display position start, as
// long as they carry the formatter's current-hit colours, the differing
// units' among them, up to term_length of them) with a strong background and an underline. The other hits keep
// the formatter's colours. Returns the number of characters marked (0 when
// start is negative: the hit was not placed).
int mark_current_hit(QTextDocument& document, int start, size_t term_length);

// The scroll bar value that puts a line whose top is at line_top (document
// coordinates) a third of the way down a viewport of viewport_height,
// within 0..maximum.
int scroll_value_for_hit(double line_top, int viewport_height, int maximum);

}  // namespace corvel

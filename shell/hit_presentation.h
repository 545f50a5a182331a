#pragma once
// How the current hit stands out from the others once a part is shown: the
// status bar's "第 n / m 筆", a mark over the current hit's characters on
// top of the formatter's hit colours (and one under every hit of one
// reading of the variant sites only), and the scroll that puts a hit about a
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

// What the pane says of a hit of one reading only (HitRecord::reading):
// "檢索命中僅見於底本用字" or "…修訂用字"; empty for a hit of both.
QString one_reading_text(uint8_t reading);

// Marks the characters of a hit found in one reading only (placed at start:
// term_length ideographs, the other reading of a variant site passed over)
// with a dotted underline and one_reading_text as their tool tip, which the
// pane shows on hovering.
// Returns the number of characters marked (0 for a hit of both readings).
int mark_one_reading_hit(QTextDocument& document, int start, size_t term_length, uint8_t reading);

// The current hit's mark for a hit that lies wholly inside a variant site
// (whose characters the formatter leaves in the variant colour, so that
// mark_current_hit finds none of them): term_length ideographs from start
// in the hit's reading. Returns the number of characters marked.
int mark_current_hit_in_site(QTextDocument& document, int start, size_t term_length, uint8_t reading);

// The scroll bar value that puts a line whose top is at line_top (document
// coordinates) a third of the way down a viewport of viewport_height,
// within 0..maximum.
int scroll_value_for_hit(double line_top, int viewport_height, int maximum);

}  // namespace corvel

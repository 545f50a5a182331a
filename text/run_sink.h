#pragma once
// What the markup formatter writes into. The RTF document implements it
// (render/), the tests record it; the formatter itself knows nothing of RTF.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvel {

class RunSink {
 public:
  virtual ~RunSink() = default;
  // A run of text in one style. Never called with an empty text.
  virtual void add_text(std::u16string_view text, int style) = 0;
  // A run with its own text and back colour (Windows layout: red in the low byte).
  virtual void add_colored_text(std::u16string_view text, int style, uint32_t text_rgb,
                                uint32_t back_rgb) = 0;
  // A picture file, scaled in percent. False when it could not be loaded;
  // nothing is then added.
  virtual bool add_picture(const std::string& path, int scale_x, int scale_y) = 0;
};

}  // namespace corvel

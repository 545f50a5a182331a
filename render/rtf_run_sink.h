#pragma once
// Lets the markup formatter (text/) write into the RTF document without the
// text layer knowing of RTF. Holds the document by reference; owns nothing.
#include "render/rtf_document.h"
#include "text/run_sink.h"

namespace corvel {

class RtfRunSink final : public RunSink {
 public:
  explicit RtfRunSink(TRtfDocument& doc) : doc_(doc) {}
  void add_text(std::u16string_view text, int style) override { doc_.AddText(text, style); }
  void add_colored_text(std::u16string_view text, int style, uint32_t text_rgb, uint32_t back_rgb) override {
    doc_.AddColoredText(text, style, text_rgb, back_rgb);
  }
  bool add_picture(const std::string& path, int scale_x, int scale_y) override;

 private:
  TRtfDocument& doc_;
};

}  // namespace corvel

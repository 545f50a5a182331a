// The formatter writing into the real RTF document with the standard style set.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "render/style_set.h"
#include "text/markup_formatter.h"
#include "text/utf16.h"

namespace corvel {
namespace {

class RtfOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TFontAndColor* font : {&title_, &body_, &note_}) font->ChooseDefaultFace(936u);
    // RTF counts font sizes in half points, so the title's 16 shows up as \fs32 in the expected
    // strings. The body size is not set here and comes out as \fs24, which is 12 points.
    title_.size = 16;
    note_.size = 9;
    BuildStyleSet(doc_, title_, body_, note_);
  }

  // The document body: what follows the tables.
  std::string body_of(const std::string& text, const HitState* hits = nullptr) {
    // Each pass starts from an empty document. The style set built once in SetUp must survive this
    // call, since the fonts and colours are still used afterwards.
    doc_.ClearObjects();
    RtfRunSink sink(doc_);
    hit_positions_ = formatter_.format(from_utf8(text), sink, hits);
    const std::string rtf = doc_.GetRtf();
    const std::string start = "\\viewkind4\\uc1\\pard";
    const size_t at = rtf.find(start);
    // The tail keeps the document's closing brace, which is why the expected strings end in "}".
    // Without the marker the whole RTF comes back, so a failed comparison shows it.
    return at == std::string::npos ? rtf : rtf.substr(at + start.size());
  }

  TFontAndColor title_, body_, note_;
  TRtfDocument doc_;
  MarkupFormatter formatter_;
  std::vector<int32_t> hit_positions_;  // what the last body_of's pass returned
};

TEST_F(RtfOutputTest, NoteLabel_IsBlueInTheBodyFont) {
  EXPECT_EQ(body_of("甲¤#注#x§#乙"), "\\f0\\fs24 \\'bc\\'d7\\cf3 \\'d7\\'a2\\cf1 \\'d2\\'d2}");
}

TEST_F(RtfOutputTest, TitleParagraphAndVariant) {
  // The title span switches to \fs32 and back to \fs24, ¤^ becomes \par, and the variant prints
  // both readings in brackets.
  EXPECT_EQ(body_of("¤@甲§@¤^¤X乙>甲§X"),
            "\\f0\\fs32 \\'bc\\'d7\\fs24 \\par "
            "\\cf5 [\\'d2\\'d2>\\'bc\\'d7]}");
}

TEST_F(RtfOutputTest, Hit_TakesTheHitColours) {
  HitState state;
  state.active = true;
  state.term = u"乙";
  state.hits = {HitRecord{1, u"       ", -1}};
  EXPECT_EQ(body_of("甲乙", &state), "\\f0\\fs24 \\'bc\\'d7\\cf5 \\'d2\\'d2}");
  // 甲 takes position 0, so the hit on 乙 is at 1.
  EXPECT_EQ(hit_positions_, std::vector<int32_t>{1});
  const std::string rtf = doc_.GetRtf();
  EXPECT_NE(rtf.find("\\red255\\green0\\blue192;\\red255\\green0\\blue0;}"), std::string::npos);
}

TEST_F(RtfOutputTest, PictureGlyph_IsEmbeddedAndTakesOnePosition) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "corvel_formatter_rtf_picture";
  fs::create_directories(dir / "Picture");
  {
    // A 1x1 24-bit BMP.
    const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0b, 0, 0, 0x13, 0x0b, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};
    // The stream is a temporary, so the file is closed before the formatter reads it.
    std::ofstream(dir / "Picture" / "g.gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  }
  formatter_.settings.data_folder = dir.string();
  const std::string body = body_of("甲¤Gg§G¤#注#x§#");
  EXPECT_NE(body.find("{\\pict\\wmetafile8"), std::string::npos);
  ASSERT_EQ(formatter_.notes().size(), 1u);
  // 甲 is position 0 and the picture is position 1, so the note label starts at 2.
  EXPECT_EQ(formatter_.notes()[0].start, 2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvel

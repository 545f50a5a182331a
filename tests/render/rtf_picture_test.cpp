/*
 * Follows a picture from its encoded bytes to an RTF picture group. decode_picture_to_metafile
 * redraws PNG, BMP, GIF and JPEG input as a 24-bit DIB in a new metafile and keeps the body of a
 * WMF as it is, and TRtfDocument::AddPicture stores the result as hex. Damaged or oversized input
 * must give an empty result. The tests read fields at fixed byte offsets through Le16 and Le32, so
 * they depend on the record layout: an 18-byte header, two 10-byte window records, then the
 * stretch record at byte 38.
 */
#include "render/rtf_picture.h"

#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "render/rtf_document.h"
#include "render/rtf_escape.h"
#include "render/wmf_writer.h"

namespace corvel {
namespace {

using namespace testing_pictures;

// 3x2: top row red, green, fully transparent; bottom row blue, half-
// transparent black, white.
Rgba SixPixels() {
  // Three pixels take 9 bytes in 24 bits, so each DIB row needs 3 bytes of padding. The clear
  // pixel's 9, 9, 9 must not show in the output, which proves that alpha is applied.
  return {3, 2, {255, 0, 0, 255, 0, 255, 0, 255, 9, 9, 9, 0,  //
                 0, 0, 255, 255, 0, 0, 0, 128, 255, 255, 255, 255}};
}

// A decoded DIB metafile, field by field.
struct MetafileFields {
  // HeaderOf fills these by position, so the order of declaration must stay that of the file. Both
  // sizes count 16-bit words, not bytes.
  uint16_t type, header_words, version;
  uint32_t size_words;
  uint16_t objects;
  uint32_t max_record;
  uint16_t parameters;
};

// Reads field by field because size_words sits at byte 6, where a plain struct copy would meet
// alignment padding.
MetafileFields HeaderOf(const std::string& m) {
  return {Le16(m, 0), Le16(m, 2), Le16(m, 4), Le32(m, 6), Le16(m, 10), Le32(m, 12), Le16(m, 16)};
}

TEST(PictureMetafileTest, Png_RedrawnAsOneStretchDibOfA24BitDib) {
  const auto pic = decode_picture_to_metafile(EncodePng(SixPixels()), 96, 96);
  ASSERT_TRUE(pic);
  // 3 px at 96 dpi = 79.375 hundredths of a millimetre, 2 px = 52.92.
  EXPECT_EQ(pic->width_himetric, 79);
  EXPECT_EQ(pic->height_himetric, 53);

  const std::string& m = pic->metafile;
  // 18 header + 2 x 10 window records + (28 + 40 + 12 x 2) stretch + 6 EOF.
  ASSERT_EQ(m.size(), 136u);
  const MetafileFields h = HeaderOf(m);
  EXPECT_EQ(h.type, 1);
  EXPECT_EQ(h.header_words, 9);
  EXPECT_EQ(h.version, 0x0300);
  // 136 bytes / 2.
  EXPECT_EQ(h.size_words, 68u);
  EXPECT_EQ(h.objects, 0);
  // The stretch record is the longest: (28 + 40 + 24) / 2 = 46 words.
  EXPECT_EQ(h.max_record, 46u);
  EXPECT_EQ(h.parameters, 0);

  // SetWindowOrg(0, 0), SetWindowExt(3 wide, 2 high): parameters y first.
  EXPECT_EQ(Le32(m, 18), 5u);
  // A window record is 5 words: a 32-bit size, a function number and two 16-bit parameters. The
  // second record therefore starts at 18 + 10 = 28.
  EXPECT_EQ(Le16(m, 22), kMetaSetWindowOrg);
  EXPECT_EQ(Le16(m, 24), 0);
  EXPECT_EQ(Le16(m, 26), 0);
  EXPECT_EQ(Le32(m, 28), 5u);
  EXPECT_EQ(Le16(m, 32), kMetaSetWindowExt);
  EXPECT_EQ(Le16(m, 34), 2);
  EXPECT_EQ(Le16(m, 36), 3);

  // 18 + 10 + 10. The DIB header follows 28 bytes further on, after the size, function, raster
  // operation, colour usage and eight rectangle words.
  const size_t s = 38;
  EXPECT_EQ(Le32(m, s), 46u);
  EXPECT_EQ(Le16(m, s + 4), kMetaStretchDib);
  EXPECT_EQ(Le32(m, s + 6), kSrcCopy);
  EXPECT_EQ(Le16(m, s + 10), 0);  // DIB_RGB_COLORS
  // Both rectangles are stored height, width, y, x, the reverse of the usual argument order.
  const uint16_t src_h = Le16(m, s + 12), src_w = Le16(m, s + 14), src_y = Le16(m, s + 16), src_x = Le16(m, s + 18);
  const uint16_t dst_h = Le16(m, s + 20), dst_w = Le16(m, s + 22), dst_y = Le16(m, s + 24), dst_x = Le16(m, s + 26);
  EXPECT_EQ((std::vector<int>{src_h, src_w, src_y, src_x}), (std::vector<int>{2, 3, 0, 0}));
  EXPECT_EQ((std::vector<int>{dst_h, dst_w, dst_y, dst_x}), (std::vector<int>{2, 3, 0, 0}));

  const size_t b = s + 28;  // BITMAPINFOHEADER
  EXPECT_EQ(Le32(m, b), 40u);
  EXPECT_EQ(Le32(m, b + 4), 3u);
  EXPECT_EQ(Le32(m, b + 8), 2u);  // positive: bottom-up, so upright
  EXPECT_EQ(Le16(m, b + 12), 1);
  EXPECT_EQ(Le16(m, b + 14), 24);
  EXPECT_EQ(Le32(m, b + 16), 0u);   // BI_RGB
  EXPECT_EQ(Le32(m, b + 20), 24u);  // two rows of 9 bytes padded to 12
  // 96 / 0.0254 = 3779.53, rounded up.
  EXPECT_EQ(Le32(m, b + 24), 3780u);  // 96 dpi in pixels per metre
  EXPECT_EQ(Le32(m, b + 28), 3780u);
  EXPECT_EQ(Le32(m, b + 32), 0u);
  EXPECT_EQ(Le32(m, b + 36), 0u);

  // Bottom row first, blue-green-red, transparency over white.
  const std::string bits = m.substr(b + 40, 24);
  // The length is given because the literal holds zero bytes. Black at alpha 128 over white leaves
  // 255 - 128 = 127, or 7F; alpha 0 leaves pure white.
  const std::string expected_bits(
      "\xFF\x00\x00" "\x7F\x7F\x7F" "\xFF\xFF\xFF" "\x00\x00\x00"   // blue, 50% black, white, pad
      "\x00\x00\xFF" "\x00\xFF\x00" "\xFF\xFF\xFF" "\x00\x00\x00",  // red, green, clear, pad
      24);
  EXPECT_EQ(bits, expected_bits);

  // The closing record starts at 38 + 92 = 130 and takes 3 words, which ends the metafile at byte
  // 136.
  EXPECT_EQ(Le32(m, 130), 3u);
  EXPECT_EQ(Le16(m, 134), kMetaEof);
}

TEST(PictureMetafileTest, OtherResolution_ChangesGoalSizeNotPixels) {
  const auto pic = decode_picture_to_metafile(EncodePng(SixPixels()), 192, 192);
  ASSERT_TRUE(pic);
  // Size is pixels x 2540 / dpi, so twice the resolution halves it: 3 x 2540 / 192 = 39.69.
  EXPECT_EQ(pic->width_himetric, 40);     // 39.69
  EXPECT_EQ(pic->height_himetric, 26);    // 26.46
  EXPECT_EQ(Le16(pic->metafile, 36), 3);  // window extent still in pixels
  // The DIB header's horizontal resolution does follow the dpi: 192 / 0.0254 = 7559.06 pixels per
  // metre.
  EXPECT_EQ(Le32(pic->metafile, 38 + 28 + 24), 7559u);
}

TEST(PictureMetafileTest, Bmp_Gif_Jpeg_AllDecode) {
  const Rgba opaque{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"bmp", EncodeBmp(opaque)},
                                    {"gif", TwoPixelGif()},
                                    {"jpeg", EncodeJpeg(opaque)}}) {
    SCOPED_TRACE(name);
    const auto pic = decode_picture_to_metafile(bytes, 96, 96);
    ASSERT_TRUE(pic);
    // 2 x 2540 / 96 = 52.92 rounds up, while the single row's 26.46 rounds down.
    EXPECT_EQ(pic->width_himetric, 53);
    EXPECT_EQ(pic->height_himetric, 26);
    // Pixel data starts at byte 106, after the stretch record's fields and the DIB header; two
    // pixels take 6 bytes.
    const std::string px = pic->metafile.substr(38 + 28 + 40, 6);
    // JPEG is lossy, so its colours need not come back exactly.
    if (std::string(name) != "jpeg") {
      EXPECT_EQ(px, std::string("\x00\x00\xFF\xFF\x00\x00", 6));  // red then blue, as BGR
    }
  }
}

std::string Hex(const std::string& bytes) {
  std::string out;
  append_hex(out, bytes);
  return out;
}

TEST(PictureDocumentTest, AddPicture_GroupHeaderDataAndCloseBrace) {
  TempFolder dir;
  const std::string png = EncodePng(SixPixels());
  const auto file = dir.Write("glyph.png", png);
  TRtfDocument doc;
  doc.AddChar(u'a', 0);
  ASSERT_TRUE(doc.AddPicture(u"" + std::u16string(file.u16string()), 60, 60));
  ASSERT_EQ(doc.objects().size(), 2u);
  EXPECT_EQ(doc.objects()[0]->kind(), kRtfTextRun);  // the pending character came first
  // The cast is unchecked and relies on the image directly following the flushed text run.
  const auto& image = static_cast<const TRtfImage&>(*doc.objects()[1]);
  EXPECT_EQ(image.header, "\n{\\pict\\wmetafile8\\picwgoal79\\pichgoal53\\picscalex60\\picscaley60\n");
  const std::string hex = Hex(decode_picture_to_metafile(png, 96, 96)->metafile);
  EXPECT_EQ(image.data, hex);
  // The 18 header bytes in little-endian hex: 44000000 is 68 words in all, 2e000000 the longest
  // record of 46.
  EXPECT_EQ(image.data.substr(0, 36), "010009000003440000000000" "2e0000000000");
  const std::string rtf = doc.GetRtf();
  // The first closing brace ends the picture group and the second the document.
  EXPECT_NE(rtf.find("\\f0\\fs20 a" + image.header + hex + "}}"), std::string::npos);
}

TEST(PictureDocumentTest, AddPicture_BackslashSeparatorsResolve) {
  TempFolder dir;
  std::filesystem::create_directories(dir.path() / "Picture");
  dir.Write("Picture/x.gif", TwoPixelGif());
  // Mixes the platform's own path with backslashes, which are ordinary file name characters
  // outside Windows, so AddPicture has to convert them.
  std::u16string path = dir.path().u16string() + u"\\Picture\\x.gif";
  TRtfDocument doc;
  EXPECT_TRUE(doc.AddPicture(path, 60, 60));
}

TEST(PictureDocumentTest, AddPicture_RefusedPathsAddNothing) {
  TempFolder dir;
  // The same valid bytes go under both unsuitable names, so those refusals can only come from the
  // name. The match is case-sensitive.
  const std::string gif = TwoPixelGif();
  dir.Write("upper.GIF", gif);
  dir.Write("named.txt", gif);
  dir.Write("empty.png", "");
  std::filesystem::create_directories(dir.path() / "folder.png");
  TRtfDocument doc;
  for (const char* name : {"upper.GIF", "named.txt", "empty.png", "folder.png", "missing.png"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(doc.AddPicture((dir.path() / name).u16string(), 60, 60));
  }
  EXPECT_TRUE(doc.objects().empty());
  // The extension is a plain substring test, as the data folder names files.
  dir.Write("also.gif.bak", gif);
  EXPECT_TRUE(doc.AddPicture((dir.path() / "also.gif.bak").u16string(), 60, 60));
}

// ---- WMF files taken as they are ----

std::vector<WmfRecord> SomeRecords() {
  // Parameters are in file order, y before x: {100, 200} is an extent 200 wide and 100 high.
  return {{kMetaSetWindowOrg, {0, 0}}, {kMetaSetWindowExt, {100, 200}}, {0x0419, {5, 0, 0, 0}}};
}

TEST(WmfPictureTest, Placeable_HeaderDroppedSizeFromBoundingBox) {
  const std::string body = BuildWmf(SomeRecords());
  // The arguments are left, top, right, bottom and units per inch.
  const std::string file = PlaceableHeader(0, 0, 1000, 500, 1000) + body + "trailing";
  const auto pic = decode_picture_to_metafile(file, 96, 96);
  ASSERT_TRUE(pic);
  // 1000 units at 1000 per inch make one inch, 2540 hundredths of a millimetre; 500 units make
  // half of that.
  EXPECT_EQ(pic->width_himetric, 2540);
  EXPECT_EQ(pic->height_himetric, 1270);
  EXPECT_EQ(pic->metafile, body);  // no placeable header, nothing past the declared size
}

TEST(WmfPictureTest, Placeable_ReversedBoxStillHasItsSize) {
  // Right and bottom lie below left and top here, so the size must come from the absolute
  // difference: 1440 / 1440 is one inch.
  const auto pic = decode_picture_to_metafile(PlaceableHeader(1440, 720, 0, 0, 1440) + BuildWmf(SomeRecords()), 96, 96);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width_himetric, 2540);
  EXPECT_EQ(pic->height_himetric, 1270);
}

TEST(WmfPictureTest, WithoutPlaceableHeader_SizeFromWindowExtentInPixels) {
  const std::string body = BuildWmf(SomeRecords());
  const auto pic = decode_picture_to_metafile(body, 96, 96);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width_himetric, 5292);   // 200 px: 5291.67
  EXPECT_EQ(pic->height_himetric, 2646);  // 100 px: 2645.83
  EXPECT_EQ(pic->metafile, body);
}

struct BrokenWmf {
  const char* name;
  std::string bytes;
};

std::vector<BrokenWmf> BrokenWmfs() {
  // The patched entries start from a body that the tests above accept, so a refusal is due to the
  // patch. Byte 6 holds the declared size in words and byte 18 the size of the first record.
  const std::string good = BuildWmf(SomeRecords());
  std::vector<BrokenWmf> v;
  v.push_back({"NoWindowExtentNoPlaceable", BuildWmf({{kMetaSetWindowOrg, {0, 0}}})});
  // Only the height is zero, since y comes first.
  v.push_back({"ZeroWindowExtent", BuildWmf({{kMetaSetWindowExt, {0, 10}}})});
  std::string zero_record = good;
  Put32(zero_record, 18, 0);  // a record of size 0 would never advance
  v.push_back({"ZeroSizedRecord", zero_record});
  std::string long_record = good;
  // Doubled to bytes this is 0xFFFFFFFE, which would turn negative in signed 32-bit arithmetic.
  Put32(long_record, 18, 0x7FFFFFFF);
  v.push_back({"RecordPastEnd", long_record});
  std::string no_eof = good.substr(0, good.size() - 6);
  // The declared size shrinks along with the body, so that the absent end record is the only thing
  // wrong.
  Put32(no_eof, 6, static_cast<uint32_t>(no_eof.size() / 2));
  v.push_back({"NoEofRecord", no_eof});
  std::string oversize = good;
  // Doubling this count does not fit in 32 bits, so the bounds check must not wrap.
  Put32(oversize, 6, 0xFFFFFFFF);
  v.push_back({"DeclaredSizePastEnd", oversize});
  v.push_back({"TruncatedBody", good.substr(0, good.size() - 2)});
  v.push_back({"HeaderOnly", good.substr(0, 18)});
  v.push_back({"TruncatedPlaceable", PlaceableHeader(0, 0, 10, 10, 1000).substr(0, 15)});
  v.push_back({"PlaceableWithoutBody", PlaceableHeader(0, 0, 10, 10, 1000)});
  // Units per inch is the divisor when the size is worked out, so zero has to be caught first.
  v.push_back({"PlaceableZeroInch", PlaceableHeader(0, 0, 10, 10, 0) + good});
  // Left equals right, so the box has no width although it is 4 units high.
  v.push_back({"PlaceableEmptyBox", PlaceableHeader(5, 5, 5, 9, 1000) + good});
  return v;
}

class BrokenWmfTest : public testing::TestWithParam<BrokenWmf> {};

TEST_P(BrokenWmfTest, Refused) { EXPECT_FALSE(decode_picture_to_metafile(GetParam().bytes, 96, 96)); }

INSTANTIATE_TEST_SUITE_P(Cases, BrokenWmfTest, testing::ValuesIn(BrokenWmfs()),
                         [](const testing::TestParamInfo<BrokenWmf>& info) { return std::string(info.param.name); });

// ---- hostile raster files ----

TEST(HostilePictureTest, HugeDeclaredPngDimensions_RefusedBeforeDecoding) {
  const std::string png = EncodePng(SixPixels());
  // IHDR's width and height sit at bytes 16 and 20, big-endian; stb does
  // not check chunk CRCs, so only the size limits stand in the way.
  for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{30000, 30000}, {100000, 1}, {1, 0x7FFFFFFF},
                             {0xFFFFFFFF, 0xFFFFFFFF}, {2049, 2049}}) {
    // 2049 x 2049 is just past the largest area accepted below. 100000 x 1 has a small area but a
    // side too long for the metafile's 16-bit fields.
    std::string bad = png;
    for (int i = 0; i < 4; ++i) {
      // The highest byte goes first: 30000 is 0x7530 and is stored as 00 00 75 30.
      bad[16 + i] = static_cast<char>(w >> (24 - 8 * i));
      bad[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    EXPECT_FALSE(decode_picture_to_metafile(bad, 96, 96)) << w << "x" << h;
  }
}

TEST(HostilePictureTest, HugeDeclaredBmpDimensions_Refused) {
  std::string bmp = EncodeBmp(SixPixels());
  Put32(bmp, 18, 0x7FFFFFFF);  // biWidth
  EXPECT_FALSE(decode_picture_to_metafile(bmp, 96, 96));
  bmp = EncodeBmp(SixPixels());
  // A negative height marks a top-down bitmap and is normally negated, but this value has no
  // positive 32-bit counterpart.
  Put32(bmp, 22, 0x80000000);  // biHeight, most negative
  EXPECT_FALSE(decode_picture_to_metafile(bmp, 96, 96));
}

// A Huffman table of more than 256 symbols would overrun the decoder's
// tables; it must be refused before decoding, in front of a good image.
TEST(HostilePictureTest, JpegHuffmanTableOver256Symbols_Refused) {
  const std::string good = EncodeJpeg(SixPixels());
  // Shows that the image decodes untouched, so the refusals below come from the inserted segment.
  ASSERT_TRUE(decode_picture_to_metafile(good, 96, 96));
  std::string dht = "\xFF\xC4";
  const size_t symbols = 16 * 17;  // 272
  // The length counts its own 2 bytes, the table byte, 16 counts and the symbols: 2 + 17 + 272 =
  // 291, or 0x0123.
  const size_t length = 2 + 17 + symbols;
  dht += static_cast<char>(length >> 8);
  dht += static_cast<char>(length & 0xFF);
  dht += '\x10';  // AC table 0
  // Sixteen code lengths with 0x11 = 17 symbols each give the 272.
  dht += std::string(16, '\x11');
  dht += std::string(symbols, '\x01');
  // The segment goes in straight after the 2-byte start-of-image marker.
  EXPECT_FALSE(decode_picture_to_metafile(good.substr(0, 2) + dht + good.substr(2), 96, 96));
  // The same table behind padding bytes, which the decoder skips.
  EXPECT_FALSE(decode_picture_to_metafile(good.substr(0, 2) + "\x00\x00" + dht + good.substr(2), 96, 96));
  // A table whose symbols run past its segment.
  std::string short_dht = dht.substr(0, 2) + std::string("\x00\x14", 2) + dht.substr(4, 17) + "\x01";
  // The declared length 0x14 = 20 leaves room for one symbol, while the counts still ask for 272.
  EXPECT_FALSE(decode_picture_to_metafile(good.substr(0, 2) + short_dht + good.substr(2), 96, 96));
}

TEST(HostilePictureTest, JpegWithMoreThan100Scans_Refused) {
  const std::string good = EncodeJpeg(SixPixels());
  const size_t sos = good.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  // Big-endian, and it counts itself but not the marker, hence the 2 added below. The casts keep
  // bytes above 0x7F from being sign-extended.
  const size_t scan_length = (static_cast<uint8_t>(good[sos + 2]) << 8) | static_cast<uint8_t>(good[sos + 3]);
  const std::string scan = good.substr(sos, 2 + scan_length) + "\x00";
  std::string many = good.substr(0, sos);
  // One scan more than the 100 allowed. The tables before the first scan are kept in front.
  for (int i = 0; i < 101; ++i) many += scan;
  many += "\xFF\xD9";
  EXPECT_FALSE(decode_picture_to_metafile(many, 96, 96));
}

TEST(HostilePictureTest, LargestAllowedArea_Decodes) {
  Rgba big{2048, 2048, std::vector<uint8_t>(2048u * 2048u * 4u, 0xFF)};
  const auto pic = decode_picture_to_metafile(EncodePng(big), 96, 96);
  ASSERT_TRUE(pic);
  // The width is still in pixels, so a picture at the limit is not scaled down.
  EXPECT_EQ(Le16(pic->metafile, 36), 2048);
}

// Every truncation of each format, under the sanitizers: none may read out
// of bounds, and the lossless formats must refuse a cut file.
TEST(HostilePictureTest, EveryTruncation_FailsCleanly) {
  const Rgba image = SixPixels();
  // A cut GIF or JPEG may still yield a partial picture, so either outcome is accepted there.
  for (const auto& [name, bytes, must_fail] :
       {std::tuple<const char*, std::string, bool>{"png", EncodePng(image), true},
        {"bmp", EncodeBmp(image), true},
        {"gif", TwoPixelGif(), false},
        {"jpeg", EncodeJpeg(image), false}}) {
    for (size_t n = 0; n < bytes.size(); ++n) {
      const auto pic = decode_picture_to_metafile(std::string_view(bytes).substr(0, n), 96, 96);
      if (must_fail) {
        EXPECT_FALSE(pic) << name << " cut at " << n;
      }
      if (pic) {
        // A picture from a cut file must still be a whole metafile, its declared word count
        // matching its length.
        EXPECT_EQ(Le32(pic->metafile, 6) * 2, pic->metafile.size()) << name << " cut at " << n;
      }
    }
  }
}

TEST(HostilePictureTest, CorruptedBytes_NeverCrash) {
  const std::vector<std::string> seeds = {EncodePng(SixPixels()), EncodeBmp(SixPixels()), TwoPixelGif(),
                                          EncodeJpeg(SixPixels()), BuildWmf(SomeRecords())};
  // The fixed start value makes each run damage the same bytes, so a failure can be repeated.
  // Unsigned overflow in the generator is well defined.
  uint32_t state = 12345;
  for (const std::string& seed : seeds) {
    for (int round = 0; round < 400; ++round) {
      // Each round starts from an intact copy, so damage does not build up and later rounds still
      // get past the first checks.
      std::string bytes = seed;
      for (int k = 0; k < 3; ++k) {
        state = state * 1103515245 + 12345;
        bytes[(state >> 8) % bytes.size()] = static_cast<char>(state >> 24);
      }
      const auto pic = decode_picture_to_metafile(bytes, 96, 96);
      if (pic) {
        // The allowance is 64 MiB, well above the 12 MiB that 2048 x 2048 pixels take in 24 bits.
        EXPECT_LE(pic->metafile.size(), bytes.size() + (size_t{1} << 26));
      }
    }
  }
}

TEST(HostilePictureTest, NotAPicture_Refused) {
  EXPECT_FALSE(decode_picture_to_metafile("", 96, 96));
  EXPECT_FALSE(decode_picture_to_metafile("plain text, not a picture", 96, 96));
  // The picture is valid, but its size is divided by the dpi, so zero has to be refused.
  EXPECT_FALSE(decode_picture_to_metafile(EncodePng(SixPixels()), 0, 96));
}

TEST(WmfWriterTest, SizesOutsideTheirFieldsAreRefused) {
  Dib24 dib{1, 1, 4, std::vector<uint8_t>(4)};
  EXPECT_TRUE(write_dib_metafile(dib, 1, 1, 0));
  EXPECT_FALSE(write_dib_metafile(dib, 0, 1, 0));
  // One above 32767, the largest signed 16-bit value.
  EXPECT_FALSE(write_dib_metafile(dib, 1, 32768, 0));
  Dib24 wrong_stride{1, 1, 3, std::vector<uint8_t>(3)};
  EXPECT_FALSE(write_dib_metafile(wrong_stride, 1, 1, 0));
  // Two rows with a stride of 8 need 16 bytes, so this is one short.
  Dib24 short_bits{2, 2, 8, std::vector<uint8_t>(15)};
  EXPECT_FALSE(write_dib_metafile(short_bits, 2, 2, 0));
  EXPECT_FALSE(dib24_stride(0));
  // 32767 x 3 = 98301, rounded up to a multiple of four.
  EXPECT_EQ(dib24_stride(32767), size_t{98304});
}

}  // namespace
}  // namespace corvel

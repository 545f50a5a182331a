// The sample scans that scripts/sample-data.sh builds beside the subset data
// folder: opening a text in an edition lands on the scan page that shows the
// text's first printed line and the margin number of its reference.
#include <gtest/gtest.h>

#include <QPdfDocument>
#include <QString>
#include <cstdio>
#include <map>

#include "scans/catalogue_editions.h"
#include "text/utf16.h"

namespace corvel {
namespace {

constexpr int kScanColumn = 6, kTitleColumn = 3;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The text without blanks. No folding: a copied 车 must not come out as ⻋.
std::u16string without_blanks(const QString& text) {
  std::u16string out;
  for (QChar c : text)
    if (!c.isSpace()) out += char16_t(c.unicode());
  return out;
}

class SampleScans : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(catalogue_.open(std::string(CORVEL_SAMPLE_DATA) + "/Veltar.sdc"))
        << "run scripts/sample-data.sh BUILD_DIR --subset first";
    ASSERT_EQ(catalogue_.scan_column(), kScanColumn);
    ASSERT_GT(editions_.read_volume_list(std::string(CORVEL_SAMPLE_DATA) + "/BrindleVeltar目錄.txt"), 1000);
    ASSERT_TRUE(editions_.load_settings());
    ASSERT_TRUE(editions_.walk_folders(false).ok);
  }

  // The lines whose reference in `edition` names `volume` (1-based), every
  // `step`-th of them.
  std::vector<int> texts_in(int edition, int volume, int step) const {
    std::vector<int> lines;
    int seen = 0;
    for (int l = 0; l < catalogue_.line_count(); ++l) {
      const std::u16string ref = edition_reference(catalogue_, l, edition);
      if (catalogue_.line(l)->text_number() < 0 || ref.empty()) continue;
      // The second edition names its volumes by the two-character codes of
      // its volume list; the others by number, before a "/".
      int in_volume = -1;
      if (edition == 1) {
        const auto code = catalogue_.volume_codes().find(ref.substr(0, 2));
        if (code != catalogue_.volume_codes().end()) in_volume = code->second + 1;
      } else {
        in_volume = std::stoi(to_utf8(ref.substr(0, ref.find(u'/'))));
      }
      if (in_volume != volume) continue;
      if (seen++ % step == 0) lines.push_back(l);
    }
    return lines;
  }

  std::u16string title(int line) const { return DirBase::column_value(*catalogue_.line(line), kTitleColumn); }

  DDir catalogue_;
  CatalogueEditions editions_{catalogue_};
};

TEST_F(SampleScans, SettingsNameTheFoldersAndTheAbsentVolumes) {
  const auto& e = editions_.editions();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_TRUE(e[0].missing[2]);
  EXPECT_TRUE(e[1].missing[2]);
  EXPECT_TRUE(e[2].missing[1]);
  EXPECT_EQ(to_utf8(e[0].volume_files[0]), "第1册.pdf");
  EXPECT_EQ(to_utf8(e[0].volume_files[1]), "第2册.pdf");
  EXPECT_EQ(to_utf8(e[0].volume_files[2]), "");
  EXPECT_EQ(to_utf8(e[0].volume_files[3]), "第4册.pdf");
  // The second edition's volumes by the codes of its volume list.
  EXPECT_EQ(to_utf8(e[1].volume_files[0]), "0001天一.djvu");
  EXPECT_EQ(to_utf8(e[1].volume_files[1]), "0002天二.djvu");
  EXPECT_EQ(to_utf8(e[2].volume_files[0]), "卷1-18/卷1.djvu");
  EXPECT_EQ(to_utf8(e[2].volume_files[2]), "卷1-18/卷3.djvu");
  EXPECT_EQ(volume_counts(e[0]).missing, 1);
}

TEST_F(SampleScans, EveryTextHasItsReferences) {
  int texts = 0;
  for (int l = 0; l < catalogue_.line_count(); ++l) {
    if (catalogue_.line(l)->text_number() < 0) continue;
    ++texts;
    // Edition 1 prints every text.
    ASSERT_FALSE(edition_reference(catalogue_, l, 1).empty()) << l;
  }
  EXPECT_GT(texts, 1000);
}

TEST_F(SampleScans, PdfPageShowsTheTextAndTheMarginNumber) {
  int checked = 0;
  for (int volume : {1, 2, 4}) {
    for (int line : texts_in(0, volume, 25)) {
      SCOPED_TRACE("line " + std::to_string(line));
      const PageLookup r = editions_.edition_page(line, 0);
      ASSERT_TRUE(r.ok) << r.reason;
      QPdfDocument pdf;
      ASSERT_EQ(pdf.load(QString::fromStdString(r.file)), QPdfDocument::Error::None);
      const int index = std::stoi(r.page) - 1;
      ASSERT_LT(index, pdf.pageCount());
      const QString text = pdf.getAllText(index).text();
      // The margin number is drawn last; an extractor may break it between
      // two equal digits, so the trailing digits are read together.
      std::u16string trailing;
      for (const char16_t c : without_blanks(text)) trailing = (c >= u'0' && c <= u'9') ? trailing + c : u"";
      EXPECT_EQ(to_utf8(trailing), r.printed_page) << r.page;
      const std::u16string expected =
          without_blanks(QString::fromStdU16String(title(line)).left(8));
      EXPECT_NE(without_blanks(text).find(expected), std::u16string::npos)
          << to_utf8(title(line)) << " not in " << text.toStdString();
      ++checked;
    }
  }
  EXPECT_GT(checked, 5);
}

TEST_F(SampleScans, DjvuPageShowsTheTextAndTheMarginNumber) {
  int checked = 0;
  for (const auto& [edition, volume] : std::vector<std::pair<int, int>>{{2, 1}, {2, 3}, {1, 1}, {1, 2}}) {
    for (int line : texts_in(edition, volume, 40)) {
      SCOPED_TRACE("edition " + std::to_string(edition) + " line " + std::to_string(line));
      const PageLookup r = editions_.edition_page(line, edition);
      ASSERT_TRUE(r.ok) << r.reason;
      const std::string text =
          run("djvused " + shell_quoted(r.file) + " -e " + shell_quoted("select " + r.page + "; print-pure-txt"));
      std::vector<std::string> rows;
      for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        rows.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
      }
      ASSERT_FALSE(rows.empty());
      // The last zone is the margin number (djvused ends a page with a form feed).
      std::string last = rows.back();
      while (!last.empty() && (last.back() == ' ' || last.back() == '\f')) last.pop_back();
      EXPECT_EQ(last, r.printed_page);
      EXPECT_NE(text.find(to_utf8(title(line).substr(0, 8))), std::string::npos);
      ++checked;
    }
  }
  EXPECT_GT(checked, 7);
}

TEST_F(SampleScans, AbsentVolumeFailsSilently) {
  for (const auto& [edition, volume] : std::map<int, int>{{0, 3}, {1, 3}, {2, 2}}) {
    const std::vector<int> lines = texts_in(edition, volume, 1);
    ASSERT_FALSE(lines.empty());
    const PageLookup r = editions_.edition_page(lines.front(), edition);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.empty());
  }
}

}  // namespace
}  // namespace corvel

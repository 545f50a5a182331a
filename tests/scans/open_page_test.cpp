// open_page as a plan: the reader of each family, the embedded pane, the
// "_pdg" page files and the image-book reader's profile, byte for byte.
#include <gtest/gtest.h>

#include "scans/open_page.h"
#include "scans/reader_detect.h"
#include "scan_fixture.h"
#include "text/file_bytes.h"

namespace corvel {
namespace {

using Action = OpenPagePlan::Action;
using Args = std::vector<std::string>;

// Outside readers chosen for every family (PDF and DjVu open in the
// embedded pane unless an outside reader is chosen).
ReaderConfig configured() {
  ReaderConfig c;
  c.pdf_embedded = c.djvu_embedded = false;
  // The slots are PDF, DjVu, image books and CAJ, in that order. The same index is used for the
  // templates, the reader lists and the selected rows.
  c.default_paths = {"/usr/bin/foxitreader", "/usr/bin/windjview", "/opt/pdg/reader", "/opt/cajviewer"};
  // The empty image-book template means that the reader gets the file alone; for those books the
  // page is already part of the file name.
  c.default_templates = {"-NoRegister <file> -n <page>", "<file>#<page>", "", "<file>page=<page>"};
  return c;
}

TEST(OpenPage, EachFamilyStartsItsReader) {
  // Not const, because plan_open_page() may correct the selected row in the configuration it is
  // given.
  ReaderConfig c = configured();
  // A name ending in ._pdg stands for a folder of page files, not for a file on disk. Page 7 of
  // 卷1._pdg becomes 卷1/000007.pdg, an empty page becomes page 1, and a number longer than six
  // digits is kept whole. In the last row the dot belongs to the folder, so the file has no
  // extension and nothing is started.
  struct Case {
    const char* file;
    const char* page;
    Action action;
    const char* program;
    Args args;
  } cases[] = {
      {"/s/1.pdf", "12", Action::kStartReader, "/usr/bin/foxitreader", {"-NoRegister", "/s/1.pdf", "-n", "12"}},
      {"/s/1.PDF", "12", Action::kStartReader, "/usr/bin/foxitreader", {"-NoRegister", "/s/1.PDF", "-n", "12"}},
      {"/s/1.djvu", "3", Action::kStartReader, "/usr/bin/windjview", {"/s/1.djvu#3"}},
      {"/s/1.djv", "3", Action::kStartReader, "/usr/bin/windjview", {"/s/1.djv#3"}},
      {"/s/1.caj", "5", Action::kStartReader, "/opt/cajviewer", {"/s/1.caj", "page=5"}},
      {"/s/1.pdg", "5", Action::kStartReader, "/opt/pdg/reader", {"/s/1.pdg"}},
      {"/s/卷1._pdg", "7", Action::kStartReader, "/opt/pdg/reader", {"/s/卷1/000007.pdg"}},
      {"/s/卷1._pdg", "", Action::kStartReader, "/opt/pdg/reader", {"/s/卷1/000001.pdg"}},
      {"/s/卷1._pdg", "1234567", Action::kStartReader, "/opt/pdg/reader", {"/s/卷1/1234567.pdg"}},
      {"/s/1.zip", "5", Action::kNothing, "", {}},  // only the profile reader opens these
      {"/s/1.uvz", "5", Action::kNothing, "", {}},
      {"/s/1.txt", "5", Action::kNothing, "", {}},
      {"/s/noextension", "5", Action::kNothing, "", {}},
      {"/s.d/noextension", "5", Action::kNothing, "", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    const OpenPagePlan plan = plan_open_page(c, k.file, k.page);
    EXPECT_EQ(plan.action, k.action);
    EXPECT_EQ(plan.program, k.program);
    EXPECT_EQ(plan.arguments, k.args);
  }
}

TEST(OpenPage, Embedded_HandsFileAndPageToThePane) {
  ReaderConfig c = configured();
  // Only the PDF switch is turned on; the DjVu file below still goes to its outside reader, so the
  // two switches are independent.
  c.pdf_embedded = true;
  OpenPagePlan plan = plan_open_page(c, "/s/1.pdf", "38");
  EXPECT_EQ(plan.action, Action::kEmbedded);
  EXPECT_EQ(plan.file, "/s/1.pdf");
  EXPECT_EQ(plan.page, "38");
  EXPECT_EQ(plan.parameters, "\"/s/1.pdf\"");  // the empty embedded template
  EXPECT_EQ(plan_open_page(c, "/s/1.djvu", "2").action, Action::kStartReader);
  c.djvu_embedded = true;
  // The embedded pane has its own templates, separate from those of the outside readers. The
  // quotes go around the path only, and #page=2 follows them directly.
  c.embedded_templates[1] = "<file>#page=<page>";
  plan = plan_open_page(c, "/s/1.djvu", "2");
  EXPECT_EQ(plan.action, Action::kEmbedded);
  EXPECT_EQ(plan.parameters, "\"/s/1.djvu\"#page=2");
}

TEST(OpenPage, SelectedIndexIsClampedAndStoredBack) {
  ReaderConfig c = configured();
  // The two rows put page and file in opposite order, so the arguments show which row was really
  // used.
  c.reader_lists[0] = {{"/opt/a", "<file> <page>"}, {"/opt/b", "-p <page> <file>"}};
  c.selected_indexes[0] = 5;  // its row was removed
  OpenPagePlan plan = plan_open_page(c, "/s/1.pdf", "4");
  // With two rows, 5 is clamped to the last row, 1, and the corrected value is written back into
  // the configuration.
  EXPECT_EQ(c.selected_indexes[0], 1);
  EXPECT_EQ(plan.program, "/opt/b");
  EXPECT_EQ(plan.arguments, (Args{"-p", "4", "/s/1.pdf"}));
  c.selected_indexes[0] = -7;
  plan = plan_open_page(c, "/s/1.pdf", "4");
  // -1 is the lowest valid value and stands for the default reader, so -7 falls back to the
  // default path and not to the first row.
  EXPECT_EQ(c.selected_indexes[0], -1);
  EXPECT_EQ(plan.program, "/usr/bin/foxitreader");
}

TEST(OpenPage, FirstStart_ShowsPdfAndDjvuInTheEmbeddedPane) {
  // An untouched ReaderConfig is the state before the user has chosen anything.
  ReaderConfig c;
  EXPECT_EQ(plan_open_page(c, "/s/1.pdf", "4").action, Action::kEmbedded);
  EXPECT_EQ(plan_open_page(c, "/s/1.djvu", "4").action, Action::kEmbedded);
}

TEST(OpenPage, NoReaderConfigured_StillPlansTheStartWithAnEmptyProgram) {
  ReaderConfig c;
  c.pdf_embedded = false;  // the user chose an outside reader, and none is set
  const OpenPagePlan plan = plan_open_page(c, "/s/1.pdf", "4");
  // The missing reader is not caught while planning; whoever carries out the plan has to deal with
  // an empty program name.
  EXPECT_EQ(plan.action, Action::kStartReader);
  EXPECT_EQ(plan.program, "");
  // An empty template gives the file alone, so page 4 is dropped.
  EXPECT_EQ(plan.arguments, Args{"/s/1.pdf"});
}

TEST(OpenPage, ProfileReader_WritesTheProfileAndStartsWithoutArguments) {
  ReaderConfig c = configured();
  c.default_paths[2] = "/opt/UnicornViewer/UnicornViewer.exe";
  // For this reader the template slot holds a version number and no placeholders, and the plan has
  // no arguments: file and page travel in the profile.
  c.default_templates[2] = "0.12";
  OpenPagePlan plan = plan_open_page(c, "/s/中華 1.zip", "-封面-3");
  ASSERT_EQ(plan.action, Action::kProfile);
  EXPECT_EQ(plan.program, "/opt/UnicornViewer/UnicornViewer.exe");
  EXPECT_TRUE(plan.arguments.empty());
  // The profile path is the program path with its extension replaced by .rld, so the reader and
  // its profile share a folder.
  EXPECT_EQ(plan.profile_path, "/opt/UnicornViewer/UnicornViewer.rld");
  // 0 × 16777216 + 3; the path in code page 936.
  EXPECT_EQ(plan.profile_bytes,
            "[Wnd]\r\nCurWndWnd=1\r\n[S1]\r\nUrl=3\r\nLayout=1\r\nFirstPageAlone=1\r\nRight2Left=0\r\nCropLeft=0\r\n"
            "CropTop=0\r\nCropRight=0\r\nCropBottom=0\r\nZoomType=-1\r\nZipPath=/s/\xD6\xD0\xC8\x41 1.zip\r\n");
  // A PDF reader that is the profile reader takes the same step.
  c.default_paths[0] = "/opt/unicornviewer/u.exe";
  // The program is now called u.exe and only its folder carries the reader's name, in lower case.
  // The reader is therefore recognised from the whole path and without regard to case.
  plan = plan_open_page(c, "/s/1.pdf", "12");
  EXPECT_EQ(plan.action, Action::kProfile);
  EXPECT_EQ(plan.profile_path, "/opt/unicornviewer/u.rld");
}

// For .zip and .uvz files Url is the marker's number times a unit, plus the page. With version
// 0.12, -目錄-3 gives 4 × 16777216 + 3 = 67108867; with v0.13 the unit is 65536, and -目录-3 gives
// 262147. Traditional and simplified spellings of a marker count the same. Other files get the
// page minus 1, and an empty page counts as 0, which gives -1.
TEST(ViewerProfile, UrlValueByMarkerVersionAndExtension) {
  const struct {
    const char* file;
    const char* page;
    const char* version;
    const char* url;
  } cases[] = {
      {"/a.zip", "3", "", "83886083"},             // no version: 5 × 16777216
      {"/a.zip", "-封面-3", "0.12", "3"},
      {"/a.zip", "-書名-3", "0.12", "16777219"},
      {"/a.uvz", "-版權-3", "0.12", "33554435"},
      {"/a.uvz", "-前言-3", "0.12", "50331651"},
      {"/a.uvz", "-目錄-3", "0.12", "67108867"},
      {"/a.uvz", "-附录-3", "0.12", "117440515"},
      {"/a.uvz", "-正文-3", "0.12", "83886083"},   // any other marker: 5
      {"/a.uvz", "3", "0.12", "83886083"},
      {"/a.uvz", "-目录-3", "v0.13", "262147"},     // from version 13: × 65536
      {"/a.uvz", "-附录-10", "0.20", "458762"},
      {"/a.pdf", "12", "0.12", "11"},               // not an image book: -1 + page
      {"/a.pdf", "", "", "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.version);
    const std::string bytes = viewer_profile_bytes(c.file, c.page, c.version);
    const size_t at = bytes.find("Url=");
    ASSERT_NE(at, std::string::npos);
    // The value runs from behind the four characters of Url= to the next carriage return. For
    // Url=3 that is one character.
    EXPECT_EQ(bytes.substr(at + 4, bytes.find('\r', at) - at - 4), c.url);
  }
}

TEST(ViewerProfile, WrittenBesideTheReaderAndUnmappableCharactersBecomeQuestionMarks) {
  scan_test::TempFolder dir;
  const std::string reader = dir / "UnicornViewer.exe";
  // The four escaped bytes are one character that code page 936 lacks. It must become one question
  // mark, not one for each byte or UTF-16 unit.
  ASSERT_TRUE(write_viewer_profile(reader, "/s/\xF0\x9F\x98\x80.zip", "1", "0.12"));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_file_bytes(dir / "UnicornViewer.rld", bytes));
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("ZipPath=/s/?.zip\r\n"), std::string::npos);
  // The folder has to exist already; it is not created, and the failed write is reported as false.
  EXPECT_FALSE(write_viewer_profile("/nonexistent/folder/UnicornViewer.exe", "/a.zip", "1", ""));
}

TEST(DetectDefaults, ChangedReaderTakesItsKnownTemplateAndListsSurvive) {
  ReaderConfig c = configured();
  // The list and the selected row belong to the user, and detection must not touch them even
  // though the PDF default changes below.
  c.reader_lists[0] = {{"/opt/mine", "<file> <page>"}};
  c.selected_indexes[0] = 0;
  // Slot 2 is left unset on purpose: finding no reader for a family must not erase the one
  // configured before.
  DetectedReaders found;
  found[0] = "/usr/bin/evince";
  found[1] = "/usr/bin/windjview";  // unchanged: its template stays
  // The old CAJ template was meant for another program. Keeping it could pass options that the new
  // one does not understand, so an unknown reader starts with an empty template.
  found[3] = "/usr/bin/unknownviewer";
  apply_detected_readers(c, found);
  EXPECT_EQ(c.default_paths[0], "/usr/bin/evince");
  EXPECT_EQ(c.default_templates[0], "--page-index=<page> <file>");
  EXPECT_EQ(c.default_templates[1], "<file>#<page>");
  EXPECT_EQ(c.default_paths[2], "/opt/pdg/reader");  // no association: kept
  EXPECT_EQ(c.default_paths[3], "/usr/bin/unknownviewer");
  EXPECT_EQ(c.default_templates[3], "");  // changed and unknown: cleared
  EXPECT_EQ(c.reader_lists[0].size(), 1u);
  EXPECT_EQ(c.selected_indexes[0], 0);
}

TEST(DetectDefaults, KnownTemplates) {
  // The family counts as well as the program: evince has a template for PDF but none for image
  // books. Names with a suffix, such as djview4, mupdf-gl and AcroRd32.exe, are still recognised.
  const struct {
    ReaderFamily family;
    const char* path;
    const char* template_text;
  } cases[] = {
      {ReaderFamily::kPdf, "C:/Program Files/Foxit Reader/Foxit.exe", "-NoRegister <file> -n <page>"},
      {ReaderFamily::kPdf, "C:/Adobe/AcroRd32.exe", "/A page=<page>=OpenActions <file>"},
      {ReaderFamily::kDjvu, "C:/WinDjView/WinDjView.exe", "<file>#<page>"},
      {ReaderFamily::kCaj, "C:/CAJViewer/CAJViewer.exe", "<file>page=<page>"},
      {ReaderFamily::kImageBooks, "/usr/bin/evince", ""},
      {ReaderFamily::kPdf, "/usr/bin/evince", "--page-index=<page> <file>"},
      {ReaderFamily::kDjvu, "/usr/bin/atril", "--page-index=<page> <file>"},
      {ReaderFamily::kPdf, "/usr/bin/okular", "-p <page> <file>"},
      {ReaderFamily::kPdf, "/usr/bin/zathura", "--page=<page> <file>"},
      {ReaderFamily::kPdf, "/usr/bin/qpdfview", "<file>#<page>"},
      {ReaderFamily::kPdf, "/usr/bin/mupdf-gl", "<file> <page>"},
      {ReaderFamily::kDjvu, "/usr/bin/djview4", "-page=<page> <file>"},
      {ReaderFamily::kPdf, "/opt/evince-tools/other", ""},  // a folder's name does not decide
  };
  for (const auto& k : cases) EXPECT_EQ(known_template(k.family, k.path), k.template_text) << k.path;
}

}  // namespace
}  // namespace corvel

// detect_defaults through GIO, on a desktop set up by the test: its own
// applications, file associations and a MIME type for .caj files, in
// XDG folders of its own (set before GIO first looks).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "scans/reader_detect.h"
#include "scan_fixture.h"

namespace corvel {
namespace {

using namespace scan_test;

// Creates the missing parent folders first, because std::ofstream does not make them. A file that
// already exists is replaced.
void write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// Installs one application: a stub program and a desktop file whose Exec line gives the stub's
// absolute path. `name` is also the stem of the desktop file, which is what mimeapps.list refers
// to, so the two must match. Types and categories are passed as lists that end in a semicolon.
void desktop_entry(const TempFolder& dir, const std::string& name, const std::string& program,
                   const std::string& types, const std::string& categories = "Office;Viewer;") {
  // The stub needs its execute bits, since GIO passes over an entry whose program it cannot find
  // as an executable.
  write(dir / ("bin/" + program), "#!/bin/sh\n");
  ::chmod((dir / ("bin/" + program)).c_str(), 0755);
  write(dir / ("data/applications/" + name + ".desktop"),
        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + (dir / ("bin/" + program)) +
            " %f\nMimeType=" + types + "\nCategories=" + categories + "\n");
}

TEST(DetectDefaults, OnlyDocumentViewersThatDeclareTheType) {
  struct Case {
    const char* name;
    std::vector<std::string> types, categories;
    bool offered;
  };
  // Both the declared types and the categories count. Graphics with Viewer is enough for the
  // second row, while the third, with an image type and RasterGraphics added, is refused. The
  // fourth row has good categories but does not declare the PDF type.
  const Case cases[] = {
      {"a document viewer", {"application/pdf"}, {"GNOME", "Office", "Viewer", "Graphics"}, true},
      {"a viewer of drawings", {"application/pdf"}, {"Graphics", "Viewer"}, true},
      {"an image viewer", {"application/pdf", "image/png"}, {"Graphics", "RasterGraphics", "Viewer"}, false},
      {"associated by hand, not declared", {"image/png"}, {"Office", "Viewer"}, false},
      {"no categories", {"application/pdf"}, {}, false},
      {"an editor", {"application/pdf"}, {"Graphics", "VectorGraphics"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_document_reader({"/usr/bin/x", c.types, c.categories}, "application/pdf"), c.offered) << c.name;
  }
  // An application without a program path is refused, although it declares the type.
  EXPECT_FALSE(is_document_reader({"", {"application/pdf"}, {"Office"}}, "application/pdf"));
}

TEST(DetectDefaults, TheDesktopsDefaultReadersWithTheirTemplates) {
  TempFolder dir;
  desktop_entry(dir, "zathura", "zathura", "application/pdf;");
  desktop_entry(dir, "djview", "djview4", "image/vnd.djvu;", "Graphics;Viewer;");
  desktop_entry(dir, "cajviewer", "CAJViewer", "application/x-caj;");
  write(dir / "config/mimeapps.list",
        "[Default Applications]\napplication/pdf=zathura.desktop\nimage/vnd.djvu=djview.desktop\n"
        "application/x-caj=cajviewer.desktop\n");
  write(dir / "data/mime/packages/caj.xml",
        "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        " <mime-type type=\"application/x-caj\"><comment>CAJ</comment><glob pattern=\"*.caj\"/></mime-type>\n"
        "</mime-info>\n");
  // GIO reads the compiled MIME cache and not the package XML, so the cache has to be built before
  // detect_defaults runs. The test fails here if update-mime-database is not installed.
  ASSERT_EQ(std::system(("update-mime-database " + (dir / "data/mime") + " >/dev/null 2>&1").c_str()), 0);
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", "/usr/share", 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (dir / "none").c_str(), 1);
  ::setenv("XDG_CURRENT_DESKTOP", "", 1);

  ReaderConfig config;
  config.default_paths[2] = "/opt/kept";  // no association for .pdg: kept
  config.default_templates[2] = "0.12";
  // Slot 0 takes the PDF reader, 1 DjVu, 2 .pdg and 3 .caj. Slot 2 was filled beforehand to show
  // that a kind without an association is left alone.
  detect_defaults(config);
  EXPECT_EQ(config.default_paths[0], dir / "bin/zathura");
  EXPECT_EQ(config.default_templates[0], "--page=<page> <file>");
  EXPECT_EQ(config.default_paths[1], dir / "bin/djview4");
  EXPECT_EQ(config.default_templates[1], "-page=<page> <file>");
  EXPECT_EQ(config.default_paths[2], "/opt/kept");
  EXPECT_EQ(config.default_templates[2], "0.12");
  EXPECT_EQ(config.default_paths[3], dir / "bin/CAJViewer");
  EXPECT_EQ(config.default_templates[3], "<file>page=<page>");
}

}  // namespace
}  // namespace corvel

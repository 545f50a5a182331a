// Scanned-edition settings (base/Veltar.sds): decoded, re-encoded, then
// loaded into a small catalogue with scan references, whose editions are
// matched to a fixed list of scan files (no folder is walked: the input
// names folders) and mapped from every line.
#include <cstdlib>

#include "fuzz_file.h"
#include "scan_fixture.h"
#include "scans/catalogue_editions.h"
#include "scans/edition_settings.h"
#include "scans/folder_walk.h"

namespace {

using namespace corvel::scan_test;

// Built once per process: the catalogue and the second edition's volume list.
struct Catalogue {
  Catalogue() {
    const std::string& folder = corvel::fuzz::scratch_folder();
    const std::vector<FixtureLine> lines = {
        {u"序", u"1", u"1/10,天一5,1/3", true, {1, 2}},
        {u"一", u"7", u"", false, {}},
        {u"二", u"3*12", u"2/10,地二7,2/3", false, {}},
        {u"三", u"", u"3/5,,4/1", false, {}},
        {u"四", u"", u"", true, {5}},
        {u"五", u"9", u",,5/12", false, {}},
        {u"六", u"", u"99999/1,天一,1/2147483647", false, {}},
    };
    const std::vector<FixtureBook> books = {{u"甲經", {0, 3}, false, 10, u"甲.pdf"},
                                            {u"乙經", {4, 6}, true, 0, u"乙.pdf"}};
    if (!dir.open(write_fixture_catalogue(folder, books, lines))) std::abort();
    std::ofstream(folder + "/list.txt", std::ios::binary) << "\xEF\xBB\xBF" << "0001天一\r\n0002地二\r\n";
  }
  corvel::DDir dir;
};

const std::vector<std::u16string> kScanFiles = {u"a/001.pdf", u"a/002.djvu", u"b/003.jpg", u"第04册/000001.pdg",
                                                u"5.pdf"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Catalogue catalogue;

  corvel::EditionSettings decoded;
  if (corvel::decode_edition_settings({data, size}, decoded)) {
    // What is written back reads as what was read, in the current version.
    corvel::EditionSettings again;
    if (!corvel::decode_edition_settings(corvel::encode_edition_settings(decoded), again)) std::abort();
    decoded.version = corvel::kEditionSettingsVersion;
    if (decoded.collection_folder.empty()) decoded.book_files.clear();
    if (!(again == decoded)) std::abort();
  }

  corvel::fuzz::write_input("base/Veltar.sds", data, size);
  corvel::CatalogueEditions editions(catalogue.dir);
  editions.read_volume_list(corvel::fuzz::scratch_folder() + "/list.txt");
  if (!editions.load_settings()) return 0;
  for (corvel::EditionInfo& edition : editions.editions()) {
    corvel::match_volumes(edition, kScanFiles);
    (void)corvel::volume_counts(edition);
    (void)corvel::volume_label(edition, edition.volume_count - 1);
  }
  (void)editions.menu_entries();
  for (int line = -1; line <= catalogue.dir.line_count(); ++line)
    for (int edition = -1; edition <= corvel::kEditionCount; ++edition) (void)editions.edition_page(line, edition);
  for (int book = 0; book < catalogue.dir.book_count(); ++book) (void)editions.book_page(1, book);
  return 0;
}

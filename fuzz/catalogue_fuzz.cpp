// Catalogue files (.sdc, .sdd): read, linked, author table built from the lines.
#include "corpus/catalogue/dir_base.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = corvel::fuzz::write_input("Veltar.sdc", data, size);
  corvel::DDir catalogue;
  if (catalogue.open(path)) {
    for (int i = 0; i < catalogue.line_count(); ++i) (void)catalogue.column_value(i, catalogue.title_column());
    catalogue.build_author_table();
    (void)catalogue.lines_of_author(u"甲");
    (void)catalogue.find_line_by_number(0, 1);
  }
  return 0;
}

// The quoting of exported fields: what a CSV or JSON reader must get back.
#include <gtest/gtest.h>

#include "corpus/results/reproduction_stamp.h"
#include "corpus/results/result_export.h"

namespace corvel {
namespace {

TEST(ResultExport, QuotesOnlyWhatCsvNeedsQuoted) {
  const std::pair<const char*, const char*> cases[] = {
      {"明月", "明月"},
      {"a,b", "\"a,b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(csv_field(in), out) << in;
}

TEST(ResultExport, EscapesJsonStrings) {
  const std::pair<const char*, const char*> cases[] = {
      {"明月", "\"明月\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\x01", "\"\\n\\t\\u0001\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(json_string(in), out) << in;
}

TEST(ResultExport, FoldTableIdIsStable) {
  EXPECT_EQ(fold_table_id(), fold_table_id());
  EXPECT_EQ(fold_table_id().rfind("fnv1a64:", 0), 0u);
  EXPECT_EQ(fold_table_id().size(), 8u + 16u);
}

}  // namespace
}  // namespace corvel

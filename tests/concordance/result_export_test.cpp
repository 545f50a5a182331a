// The exported results: what a CSV or JSON reader must get back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "text/search_alphabet.h"
#include "corpus/results/concordance.h"
#include "corpus/results/reproduction_stamp.h"
#include "corpus/results/result_export.h"

namespace corvel {
namespace {

// Checks the CSV and JSON exports by reading them back and comparing them with each other and with
// the search results. read_csv undoes the CSV quoting, and nlohmann::json parses the other format.
// The SampleExport fixture opens the sample catalogue, runs one search and fills the stamp before
// each of its tests, which are skipped when the sample file is absent. The quoting and fold table
// tests need no sample data.
const std::string kData = CORVEL_SAMPLE_DATA;

// A comma, a quote or a newline forces quotes, and inner quotes are doubled; an empty field stays
// bare.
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

// A minimal RFC 4180 reader: records of fields, quotes doubled inside quotes.
std::vector<std::vector<std::string>> read_csv(const std::string& text) {
  // Starting with one record of one empty field keeps back().back() valid from the first
  // character.
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // The doubled quote must be tried before the closing one: two quotes in a row add one to the
      // field, and ++i steps over the second.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') records.back().back() += text[++i];
      else if (c == '"') quoted = false;
      else records.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // CRLF ends a record as a pair; a lone CR or LF outside quotes is kept as data.
      ++i;
      // The 1 is a size: the new record starts with one empty field.
      records.emplace_back(1);
    } else {
      records.back().back() += c;
    }
  }
  // A final CRLF has already opened another record, which is dropped here; empty input thus gives
  // no records.
  if (records.back() == std::vector<std::string>(1)) records.pop_back();  // after the last CRLF
  return records;
}

class SampleExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion in SetUp keeps the test body from running.
    if (!std::filesystem::exists(kData + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << kData;
    ASSERT_TRUE(catalogue_.open(kData + "/Veltar.sdc"));
    ASSERT_EQ(full_text_search(catalogue_, normalise_query(u"明月"), result_), IndexStatus::Ok);
    ASSERT_GT(result_.lines.size(), 2u);
    stamp_.query = "明月";
    stamp_.term = "明月";
    stamp_.kind = "full";
    stamp_.data = "a, \"quoted\" stamp";  // quoted in every record
    stamp_.scope = "dynasty:唐";
  }
  DDir catalogue_;
  CatalogueSearchResult result_;
  ReproductionStamp stamp_;
};

// Each record carries its grid row (from 1) and its line id, and the stamp;
// the JSON gives the same numbers.
TEST_F(SampleExport, ResultList_RowsCountFromOneBesideTheLineIds) {
  const auto records = read_csv(result_list_csv(catalogue_, result_.lines, stamp_));
  // One more than the results, for the header record.
  ASSERT_EQ(records.size(), result_.lines.size() + 1);
  EXPECT_EQ(records[0], (std::vector<std::string>{"row", "line_id", "title", "author", "dynasty", "hits", "query",
                                                  "term", "kind", "folding", "data", "scope"}));
  // The totals are handed in: texts must come back as the 3 given here, while the results array is
  // measured against the listed lines.
  const auto json = nlohmann::json::parse(result_list_json(catalogue_, result_.lines, stamp_, {3, 4}));
  EXPECT_EQ(json["texts"], 3);
  EXPECT_EQ(json["stamp"]["data"], stamp_.data);
  ASSERT_EQ(json["results"].size(), result_.lines.size());
  for (size_t r = 0; r < result_.lines.size(); ++r) {
    const std::vector<std::string>& record = records[r + 1];
    // Asserted before fields 10 and 11 are read; it also shows that the comma in the stamp's data
    // did not split a field.
    ASSERT_EQ(record.size(), 12u) << r;
    EXPECT_EQ(record[0], std::to_string(r + 1));
    EXPECT_EQ(record[1], std::to_string(result_.lines[r]->index()));
    EXPECT_EQ(record[10], stamp_.data);
    EXPECT_EQ(record[11], stamp_.scope);
    EXPECT_EQ(json["results"][r]["row"], r + 1);
    EXPECT_EQ(json["results"][r]["line_id"], result_.lines[r]->index());
    EXPECT_EQ(json["results"][r]["title"], record[2]);
  }
}

// Sorted by the left context, the CSV lists the rows as the page shows them,
// and each JSON context (in text order) names the row that shows it.
TEST_F(SampleExport, Concordance_RowsAreThoseOfThePageInItsOrder) {
  Concordance concordance(catalogue_, result_.lines, normalise_query(u"明月"));
  // Sorted before either export, so that the CSV order and the JSON row numbers describe the same
  // page.
  concordance.sort(ConcordanceOrder::kLeftContext);
  const auto records = read_csv(concordance_csv(catalogue_, concordance, stamp_));
  ASSERT_EQ(records.size(), concordance.row_count() + 1);
  const auto json = nlohmann::json::parse(concordance_json(catalogue_, concordance, stamp_, {}));
  size_t contexts = 0;
  bool reordered = false;
  for (const auto& result : json["results"]) {
    for (const auto& context : result["contexts"]) {
      const size_t row = context["row"];
      // Row 0 is the CSV header, so a valid row runs from 1 to records.size() - 1 and can index
      // records directly.
      ASSERT_GE(row, 1u);
      ASSERT_LT(row, records.size());
      const std::vector<std::string>& record = records[row];
      EXPECT_EQ(record[0], std::to_string(row));
      EXPECT_EQ(record[1], std::to_string(result["line_id"].get<int>()));
      EXPECT_EQ(record[6], context["left"]);
      EXPECT_EQ(record[7], context["match"]);
      // contexts counts up from 1 in text order, so a second context shown in row 5 sets the flag.
      // The increment runs on each pass, as |= does not short-circuit.
      reordered |= row != ++contexts;
    }
  }
  // Equal totals show that the JSON gives as many contexts as the page has rows.
  EXPECT_EQ(contexts, concordance.row_count());
  EXPECT_TRUE(reordered) << "the sort changed no row: the case shows nothing";
}

TEST(ResultExport, FoldTableIdIsStable) {
  EXPECT_EQ(fold_table_id(), fold_table_id());
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(fold_table_id().rfind("fnv1a64:", 0), 0u);
  // Eight characters of prefix, then sixteen, the length of a 64-bit value in hexadecimal.
  EXPECT_EQ(fold_table_id().size(), 8u + 16u);
}

}  // namespace
}  // namespace corvel

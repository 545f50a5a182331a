// corvel-cli char, run as the program it is: the character card as JSON,
// on the sample data folder and without a corpus; and the variant search.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "cli_run.h"
#include "test_files.h"

namespace corvel {
namespace {

class CliChar : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Unihan index is built into this scratch cache, not the tester's.
    ::setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }
  testing::TempDir cache_;
};

TEST_F(CliChar, Card_HasUnihanFieldsVariantsAndCountsByDynasty) {
  // The counts come from the full-text index, which the sample folder has.
  const std::string sample = CORVEL_SAMPLE_DATA;
  if (!std::filesystem::exists(sample + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << sample;
  const CliRun r = run_cli("char --data " + sample + " 舍");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["code_point"], "U+820D");
  EXPECT_EQ(j["block"], "CJK Unified Ideographs");
  EXPECT_EQ(j["radical"], "舌");
  EXPECT_FALSE(j["readings"]["mandarin"].get<std::string>().empty());
  // 舍 folds with 捨: searched as one, with one count.
  bool folded = false;
  for (const auto& v : j["variants"]) {
    if (v["character"] == "捨") {
      folded = v["same_unit"].get<bool>();
      EXPECT_EQ(v["count"]["hits"], j["corpus"]["hits"]);
    }
  }
  EXPECT_TRUE(folded);
  // The counts by dynasty add up.
  ASSERT_TRUE(j["corpus"].is_object());
  int64_t texts = 0, hits = 0;
  for (const auto& d : j["corpus"]["dynasties"]) {
    texts += d["texts"].get<int64_t>();
    hits += d["hits"].get<int64_t>();
  }
  EXPECT_GT(j["corpus"]["texts"].get<int64_t>(), 0);
  EXPECT_EQ(texts, j["corpus"]["texts"].get<int64_t>());
  EXPECT_EQ(hits, j["corpus"]["hits"].get<int64_t>());
}

TEST_F(CliChar, BadInput_NoneManyOrUnknownToUnihan) {
  const CliRun none = run_cli("char --no-corpus ''", true);
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_NE(none.out.find("沒有選定字"), std::string::npos) << none.out;
  const CliRun many = run_cli("char --no-corpus 峯峰", true);
  EXPECT_EQ(many.exit_code, 2);
  EXPECT_NE(many.out.find("選定了2個字"), std::string::npos) << many.out;
  // A letter has no Unihan entry: the card says what is known.
  const CliRun letter = run_cli("char --no-corpus a");
  ASSERT_EQ(letter.exit_code, 0) << letter.out;
  const nlohmann::json j = nlohmann::json::parse(letter.out);
  EXPECT_EQ(j["code_point"], "U+0061");
  EXPECT_EQ(j["block"], "Basic Latin");
  EXPECT_FALSE(j["in_unihan"].get<bool>());
  EXPECT_TRUE(j["corpus"].is_null());
  EXPECT_TRUE(j["variants"].empty());
}

// search --variant-chars: the forms, each result line's hits by form, and a
// refusal for a term whose forms would explode.
TEST_F(CliChar, VariantSearch_SaysWhichFormsEachLineHolds) {
  const std::string sample = CORVEL_SAMPLE_DATA;
  if (!std::filesystem::exists(sample + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << sample;
  const CliRun r = run_cli("search --data " + sample + " --variant-chars 著");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_GE(j["forms"].size(), 2u);
  EXPECT_EQ(j["forms"][0], "著");
  int64_t hits = 0;
  bool other_form = false;
  for (const auto& row : j["results"]) {
    int64_t by_form = 0;
    for (const auto& [form, n] : row["forms"].items()) {
      by_form += n.get<int64_t>();
      other_form = other_form || form != "著";
    }
    EXPECT_EQ(by_form, row["hits"].get<int64_t>());
    hits += by_form;
  }
  EXPECT_EQ(hits, j["hits"].get<int64_t>());
  EXPECT_TRUE(other_form);
  // In context, each hit names its form, as many of each as the line counted.
  const nlohmann::json in_context =
      nlohmann::json::parse(run_cli("search --data " + sample + " --variant-chars --context 2 著").out);
  ASSERT_EQ(in_context["results"].size(), j["results"].size());
  for (size_t k = 0; k < j["results"].size(); ++k) {
    std::map<std::string, int64_t> by_form;
    for (const auto& c : in_context["results"][k]["contexts"]) ++by_form[c["form"].get<std::string>()];
    std::map<std::string, int64_t> counted;
    for (const auto& [form, n] : j["results"][k]["forms"].items()) counted[form] = n.get<int64_t>();
    EXPECT_EQ(by_form, counted) << "line " << j["results"][k]["line"];
  }
  const CliRun refused = run_cli("search --data " + sample + " --variant-chars 著著著著", true);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.out.find("超過64種"), std::string::npos) << refused.out;
}

// search --reading: each line's hits split by reading, adding up, and the
// base reading's count what a base-reading search counts.
TEST_F(CliChar, ReadingSearch_SplitsEachLinesHitsByReading) {
  const std::string sample = CORVEL_SAMPLE_DATA;
  if (!std::filesystem::exists(sample + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << sample;
  const CliRun either = run_cli("search --data " + sample + " --reading either 不");
  ASSERT_EQ(either.exit_code, 0) << either.out;
  const nlohmann::json j = nlohmann::json::parse(either.out);
  EXPECT_EQ(j["reading"], "either");
  int64_t both = 0, base_only = 0, revised_only = 0;
  for (const auto& row : j["results"]) {
    EXPECT_EQ(row["hits"].get<int64_t>(), row["both"].get<int64_t>() + row["base_only"].get<int64_t>() +
                                               row["revised_only"].get<int64_t>());
    both += row["both"].get<int64_t>();
    base_only += row["base_only"].get<int64_t>();
    revised_only += row["revised_only"].get<int64_t>();
  }
  EXPECT_EQ(j["split"]["both"].get<int64_t>(), both);
  EXPECT_EQ(j["hits"].get<int64_t>(), both + base_only + revised_only);
  const nlohmann::json base = nlohmann::json::parse(run_cli("search --data " + sample + " --reading base --count 不").out);
  EXPECT_EQ(base["hits"].get<int64_t>(), both + base_only);
  const nlohmann::json plain = nlohmann::json::parse(run_cli("search --data " + sample + " --count 不").out);
  EXPECT_EQ(plain["hits"].get<int64_t>(), both + revised_only);
}

// search --reading either --context: a context for every hit, each saying
// its reading, as many of each reading as the search split (愧 is the base
// reading of some sites whose revised reading is 媿).
TEST_F(CliChar, ReadingSearch_HitsInContextSayTheirReading) {
  const std::string sample = CORVEL_SAMPLE_DATA;
  if (!std::filesystem::exists(sample + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << sample;
  const nlohmann::json split = nlohmann::json::parse(run_cli("search --data " + sample + " --reading either 愧").out);
  const CliRun run = run_cli("search --data " + sample + " --reading either --context 3 愧");
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const nlohmann::json j = nlohmann::json::parse(run.out);
  std::map<std::string, int64_t> by_reading;
  int64_t rows = 0;
  for (const auto& result : j["results"])
    for (const auto& c : result["contexts"]) {
      EXPECT_EQ(c["match"], "愧");
      ++by_reading[c["reading"].get<std::string>()];
      ++rows;
    }
  EXPECT_EQ(rows, split["hits"].get<int64_t>());
  EXPECT_EQ(by_reading["both"], split["split"]["both"].get<int64_t>());
  EXPECT_EQ(by_reading["base"], split["split"]["base_only"].get<int64_t>());
  EXPECT_EQ(by_reading["revised"], split["split"]["revised_only"].get<int64_t>());
  EXPECT_GT(by_reading["base"] + by_reading["revised"], 0);
}

// show --term --reading: a text opened from a search in either reading has
// its hits of one reading located and drawn, each saying which; a plain
// opening finds only the revised reading's.
TEST_F(CliChar, Show_InAReading_DrawsTheHitsOfEachReading) {
  const std::string sample = CORVEL_SAMPLE_DATA;
  if (!std::filesystem::exists(sample + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << sample;
  const nlohmann::json found = nlohmann::json::parse(run_cli("search --data " + sample + " --reading either 愧").out);
  int line = -1, expected = 0;
  for (const auto& row : found["results"])
    if (row["base_only"].get<int>() > 0) {
      line = row["line"].get<int>();
      expected = row["hits"].get<int>();
      break;
    }
  ASSERT_GE(line, 0);
  const std::string show = "show --data " + sample + " --line " + std::to_string(line) + " --term 愧 --format hits";
  const CliRun either = run_cli(show + " --reading either");
  ASSERT_EQ(either.exit_code, 0) << either.out;
  const nlohmann::json hits = nlohmann::json::parse(either.out)["hits"];
  ASSERT_EQ(static_cast<int>(hits.size()), expected);
  int base_only = 0;
  for (const auto& h : hits) {
    EXPECT_GE(h["position"].get<int>(), 0) << h;
    base_only += h["reading"] == "base";
  }
  EXPECT_GT(base_only, 0);
  const nlohmann::json plain = nlohmann::json::parse(run_cli(show).out)["hits"];
  EXPECT_EQ(static_cast<int>(plain.size()), expected - base_only);
  EXPECT_EQ(run_cli("show --data " + sample + " --line 0 --reading base", true).exit_code, 2);
}

}  // namespace
}  // namespace corvel

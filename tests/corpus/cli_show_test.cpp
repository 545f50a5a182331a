// corvel-cli show, run as the program it is, on the demo data folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_run.h"
#include "fixture/demo_data.h"
#include "test_files.h"

namespace corvel {
namespace {

class CliShow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fixture::write_demo_data(dir_.path(), nullptr)); }
  std::string show(const std::string& rest) { return "show --data " + dir_.path() + " " + rest; }
  testing::TempDir dir_;
};

TEST_F(CliShow, TextIsWhatTheReadingPaneShows) {
  CliRun r = run_cli(show("--line 2"));
  ASSERT_EQ(r.exit_code, 0);
  // Title, then the body with the closed note's label and nothing of its content.
  EXPECT_EQ(r.out, "長阿含經卷第一\n如是我聞：一時，佛在舍衛國祇樹花林窟，與大比丘衆千二百五十人俱。注\n");
}

// The script and the variant choice of the View menu: positions and hits
// stay where they were.
TEST_F(CliShow, ScriptAndVariants_ShowTheTextAsTheViewMenuWould) {
  CliRun simplified = run_cli(show("--line 2 --script simplified"));
  ASSERT_EQ(simplified.exit_code, 0);
  EXPECT_EQ(simplified.out, "长阿含经卷第一\n如是我闻：一时，佛在舍卫国祇树花林窟，与大比丘众千二百五十人俱。注\n");
  CliRun stored_hits = run_cli(show("--line 2 --term 舍衛國 --format hits"));
  CliRun simplified_hits = run_cli(show("--line 2 --term 舍卫国 --format hits --script simplified"));
  EXPECT_EQ(simplified_hits.out, stored_hits.out);
  for (auto [variants, line] : {std::pair{"both", "不[垢>穢]不淨"}, {"base", "不垢不淨"}, {"revised", "不穢不淨"}}) {
    CliRun r = run_cli(show(std::string("--line 3 --variants ") + variants));
    EXPECT_NE(r.out.find(line), std::string::npos) << variants << ": " << r.out;
  }
}

// convert: the views' converter on standard input, length kept; bytes that
// are not UTF-8 are refused with their offset.
TEST_F(CliShow, Convert_ReadsStandardInput_RefusesWhatIsNotUtf8) {
  const std::string in = dir_.path() + "/in.txt";
  struct Case {
    const char* bytes;
    const char* to;
    int exit_code;
    const char* out;
  };
  const Case kCases[] = {
      {"参差荇菜，左右采之。\n头发白\n", "traditional", 0, "參差荇菜，左右采之。\n頭髮白\n"},
      {"關雎 髮 俱 ABC", "simplified", 0, "关雎 发 俱 ABC"},
      {"", "traditional", 0, ""},
      {"ab\xFF\xFE", "simplified", 2, "not UTF-8 (the first bad byte is at offset 2)"},
      {"關\xE9\xAB", "simplified", 2, "offset 3"},
  };
  for (const Case& c : kCases) {
    FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(c.bytes, f);
    std::fclose(f);
    const CliRun r = run_cli(std::string("convert --to ") + c.to + " < " + in, c.exit_code != 0);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.bytes;
    if (c.exit_code == 0) {
      EXPECT_EQ(r.out, c.out);
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
  }
}

TEST_F(CliShow, AGroupingLineShowsTheFirstTextBeneathIt) {
  CliRun group = run_cli(show("--line 4 --format hits"));
  ASSERT_EQ(group.exit_code, 0);
  nlohmann::json j = nlohmann::json::parse(group.out);
  EXPECT_EQ(j["book"], 2);
  EXPECT_EQ(j["target_line"], 5);
  EXPECT_EQ(j["part"], 0);
  EXPECT_TRUE(j["hits"].empty());
}

TEST_F(CliShow, HitsOfATraditionalTermAreLocatedAndPlaced) {
  CliRun r = run_cli(show("--line 2 --term 舍衛國 --format hits"));
  ASSERT_EQ(r.exit_code, 0);
  nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["book"], 0);
  EXPECT_EQ(j["part"], 1);
  ASSERT_EQ(j["hits"].size(), 1u);
  EXPECT_EQ(j["hits"][0]["label"], "0001b12");
  // Punctuation is not searched: 舍 is the 9th searchable unit after the marker,
  // and on screen it follows the title, its line break and ten characters.
  EXPECT_EQ(j["hits"][0]["offset"], 8);
  EXPECT_EQ(j["hits"][0]["position"], 18);
}

TEST_F(CliShow, RtfCarriesTheHitColours) {
  CliRun plain = run_cli(show("--line 2 --format rtf"));
  CliRun hit = run_cli(show("--line 2 --term 如是 --format rtf"));
  ASSERT_EQ(plain.exit_code, 0);
  ASSERT_EQ(hit.exit_code, 0);
  EXPECT_EQ(plain.out.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(plain.out, hit.out);
  EXPECT_NE(hit.out.find("\\cf"), std::string::npos);
}

TEST_F(CliShow, BadArgumentsFailWithExitCode2) {
  for (std::string args : {std::string("show"), show("--line 99"), show("--line x"), show("--line 0"), show("--line 1 --format pdf"),
                           std::string("show --data /nonexistent --line 0")}) {
    EXPECT_EQ(run_cli(args).exit_code, 2) << args;
  }
}

}  // namespace
}  // namespace corvel

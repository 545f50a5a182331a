// corvel-cli dump, run as the program it is.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_run.h"
#include "fixture/demo_data.h"
#include "test_files.h"
#include "corpus/catalogue/catalogue_writer.h"

namespace corvel {
namespace {

// Runs corvel-cli dump on catalogue files and checks the JSON it prints, first for the demo
// corpus, then for a small catalogue written with broken links, and last for failures. The exit
// code is asserted before the output is parsed, since parsing anything but JSON would throw.
TEST(CliDump, DemoCorpusAsOneJsonObject) {
  testing::TempDir dir;
  ASSERT_TRUE(fixture::write_demo_data(dir.path(), nullptr));
  CliRun r = run_cli("dump " + dir.file("Veltar.sdc"));
  ASSERT_EQ(r.exit_code, 0);
  nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["version"], 10003);
  EXPECT_EQ(j["name"], "Veltar");
  EXPECT_EQ(j["kind"], 1);
  EXPECT_EQ(j["columns"][1], "經名");
  EXPECT_EQ(j["body_column"], -1);
  EXPECT_EQ(j["parts"][0]["children"][0], nlohmann::json::array({2, 1}));
  const auto& book = j["books"][0];
  EXPECT_EQ(book["heading_count"], 1);
  EXPECT_EQ(book["entries"][0]["path"], "T01\\T0001.pdf");
  EXPECT_EQ(book["parent"], nlohmann::json::array({2, 1}));
  const auto& heading = j["lines"][0];
  EXPECT_EQ(heading["heading"], true);
  EXPECT_EQ(heading["text_number"], -1);
  EXPECT_EQ(heading["parent"], nlohmann::json::array({1, 0}));
  EXPECT_FALSE(j["authors"].empty());
  EXPECT_TRUE(j["authors"][0]["authors"][0]["lines"][0].is_number());
}

TEST(CliDump, UnresolvedAndCutLinksShowWhatWasStored) {
  testing::TempDir dir;
  writers::CatalogueRecord c;
  c.parts = {{{{9, 4}, {0, 0}}, u"r"}};
  writers::LineRecord l;
  l.children = {{0, 0}};  // a line that is its own child
  c.lines = {l};
  c.authors = {{u"唐", {{u"某", {{0, 7}}}}}};
  ASSERT_TRUE(writers::write_catalogue(dir.file("c.sdc"), c));
  CliRun r = run_cli("dump " + dir.file("c.sdc"));
  ASSERT_EQ(r.exit_code, 0);
  nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["parts"][0]["children"], nlohmann::json::parse("[[9,4],[0,0]]"));
  EXPECT_EQ(j["lines"][0]["children"], nlohmann::json::parse("[[0,0]]"));
  // Both the part and the line itself list {0,0}; the parent shown is the part's, so the line does
  // not become its own parent.
  EXPECT_EQ(j["lines"][0]["parent"], nlohmann::json::array({2, 0}));
  EXPECT_EQ(j["lines"][0]["values"], nlohmann::json::array());
  EXPECT_TRUE(j["authors"][0]["authors"][0]["lines"][0].is_null());
}

TEST(CliDump, ErrorsExitWithTwo) {
  testing::TempDir dir;
  EXPECT_EQ(run_cli("dump " + dir.file("missing.sdc")).exit_code, 2);
  EXPECT_EQ(run_cli("dump").exit_code, 2);
  EXPECT_EQ(run_cli("").exit_code, 2);
  EXPECT_EQ(run_cli("no-such-command").exit_code, 2);
  // Run without standard error, so r.out holds standard output alone: a failed dump must leave it
  // empty.
  CliRun r = run_cli("dump " + dir.file("missing.sdc"));
  EXPECT_TRUE(r.out.empty());
}

}  // namespace
}  // namespace corvel

// corvel-cli page and reader-args as the programs they are.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

// Runs the command-line program through the shell and checks what a caller sees of it: exit code,
// standard output and standard error. Each test builds an argument string, hands it to run_cli and
// judges the returned CliRun, parsing the output as JSON where the command should succeed. An
// exit_code of -1 means that no normal exit was seen.
struct CliRun {
  int exit_code = -1;
  std::string out, err;
};

CliRun run_cli(const std::string& args) {
  // popen gives one pipe, used for standard output, so errors go to a file; the process id keeps
  // test processes running at once apart.
  const std::string err_file = ::testing::TempDir() + "/corvel-cli-scans-err-" + std::to_string(::getpid());
  CliRun r;
  FILE* p = ::popen((std::string(CORVEL_CLI) + " " + args + " 2>" + err_file).c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  // Read to the end before pclose, so that the program can't block on a full pipe.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  const int status = ::pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* f = std::fopen(err_file.c_str(), "r")) {
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) r.err.append(buffer, n);
    std::fclose(f);
  }
  std::remove(err_file.c_str());
  return r;
}

// Quoted for the shell, so a folder name with spaces stays one argument.
const std::string kData = std::string("'") + CORVEL_SAMPLE_DATA + "'";

TEST(CliPage, PrintsTheScanFileAndBothPages) {
  const CliRun r = run_cli("page --data " + kData + " --line 5 --edition 0");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_NE(j["file"].get<std::string>().find("/scans/中華Veltar/第1册.pdf"), std::string::npos);
  // The first volume of edition 0 opens with 28 pages of front matter.
  EXPECT_EQ(std::stoi(j["page"].get<std::string>()), std::stoi(j["printed_page"].get<std::string>()) + 28);
}

TEST(CliPage, FailedMappingsExitTwoWithAReason) {
  for (const char* args : {"--line 5 --edition 1", "--line 999999 --edition 0", "--line 5 --edition 7"}) {
    const CliRun r = run_cli(std::string("page --data ") + kData + " " + args);
    EXPECT_EQ(r.exit_code, 2) << args;
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(r.err.empty());
  }
}

// The inner quotes in ' 5' keep the space in the argument; a lenient number parser would take both
// ' 5' and +1.
TEST(CliPage, BadWordsAreRefusedAsTheOtherCommandsRefuseThem) {
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--line ' 5' --edition 0", "--line needs a line index (digits only), not ' 5'"},
      {"--line 5 --edition +1", "--edition needs an edition number (digits only), not '+1'"},
      {"--line 5 --line 6 --edition 0", "--line given more than once"},
  };
  for (const auto& c : cases) {
    const CliRun r = run_cli(std::string("page --data ") + kData + " " + c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << " said: " << r.err;
  }
}

// Covers quoting, a page glued to the file placeholder (split into two arguments), a template
// without <page> (its -n is dropped) and the image family, which gets no page.
TEST(CliReaderArgs, ParametersAndArguments) {
  const struct {
    const char* args;
    const char* json;
  } cases[] = {
      {"--template '-NoRegister <file> -n <page>' --file 'D:\\b\\1.pdf' --page 12",
       R"({"parameters":"-NoRegister \"D:\\b\\1.pdf\" -n 12","argv":["-NoRegister","D:\\b\\1.pdf","-n","12"]})"},
      {"--template '<file>page=<page>' --file 'D:\\b\\1.caj' --page 12",
       R"({"parameters":"\"D:\\b\\1.caj\" \"page=12\"","argv":["D:\\b\\1.caj","page=12"]})"},
      {"--template '-n <file>' --file '/a b.pdf' --page 3", R"({"parameters":"\"/a b.pdf\"","argv":["/a b.pdf"]})"},
      {"--template '<file> <page>' --file '/x/1.pdg' --page 3 --family image",
       R"({"parameters":"\"/x/1.pdg\"","argv":["/x/1.pdg"]})"},
  };
  for (const auto& c : cases) {
    const CliRun r = run_cli(std::string("reader-args ") + c.args);
    ASSERT_EQ(r.exit_code, 0) << c.args << r.err;
    // Both sides are parsed, so key order and spacing don't matter.
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(c.json)) << c.args;
  }
  EXPECT_EQ(run_cli("reader-args --file x --family ps").exit_code, 2);
}

}  // namespace

// corvel-cli on data files that are not what they should be: a FIFO where a
// catalogue belongs, or a catalogue of a version no reader knows. Each is
// refused at once, with the loader's words, by the search that reads only
// the catalogue's head as by the commands that load it whole.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"
#include "fixture/demo_data.h"
#include "test_files.h"

namespace corvel {
namespace {

// The words of a command, with DATA standing for --data and the folder and
// FILE for the file a case is about.
std::string command_words(std::string args, const std::string& folder, const std::string& file) {
  for (size_t at; (at = args.find("DATA")) != std::string::npos;) args.replace(at, 4, "--data " + folder);
  for (size_t at; (at = args.find("FILE")) != std::string::npos;) args.replace(at, 4, file);
  return args;
}

// A command that blocks is stopped after this long, and fails.
constexpr int kTimeLimitSeconds = 20;

class CliDataFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fixture::write_demo_data(dir.path(), nullptr)); }
  void put_fifo(const std::string& name) {
    std::filesystem::remove(dir.file(name));
    ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0600), 0);
  }
  testing::TempDir dir;
};

TEST_F(CliDataFiles, AFifoForACatalogueIsRefusedAtOnce) {
  struct Case {
    const char* file;
    const char* args;
  };
  const Case cases[] = {
      {"Veltar.sdc", "search DATA 經"},
      {"Veltar.sdc", "search DATA --kind title 經"},
      {"Veltar.sdc", "dump FILE"},
      {"VeltarAuthor.sdd", "search DATA --kind author 張"},
      {"VeltarAuthor.sdd", "authors DATA"},
  };
  for (const Case& c : cases) {
    SetUp();
    put_fifo(c.file);
    const CliRun r = run_cli(command_words(c.args, dir.path(), dir.file(c.file)), true, kTimeLimitSeconds);
    EXPECT_NE(r.exit_code, 0) << c.file << " / " << c.args << ": " << r.out;
    EXPECT_NE(r.exit_code, 124) << c.file << " / " << c.args << " waited on the FIFO";
    EXPECT_NE(r.out.find("不是普通檔案"), std::string::npos) << c.file << " / " << c.args << " said: " << r.out;
  }
}

TEST_F(CliDataFiles, UnknownCatalogueVersionsAreRefusedByEverySearch) {
  const std::string catalogue = dir.file("Veltar.sdc");
  const std::vector<uint8_t> sound = testing::read_bytes(catalogue);
  for (uint32_t version : {10004u, 20000u, 0xFFFFFFFFu, 9999u}) {
    std::vector<uint8_t> bytes = sound;
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(version >> (8 * i));
    testing::write_bytes(catalogue, bytes);
    for (const char* args : {"search DATA 經", "search DATA --count 經", "dump FILE"}) {
      const CliRun r = run_cli(command_words(args, dir.path(), catalogue), true, kTimeLimitSeconds);
      EXPECT_NE(r.exit_code, 0) << version << " / " << args;
      EXPECT_NE(r.out.find("版本 " + std::to_string(version)), std::string::npos)
          << version << " / " << args << " said: " << r.out;
    }
  }
}

}  // namespace
}  // namespace corvel

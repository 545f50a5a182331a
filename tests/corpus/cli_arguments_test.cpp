// corvel-cli's words checked before anything is read: each refusal exits 2
// with a message that names what was wrong.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "fixture/demo_data.h"
#include "test_files.h"

namespace corvel {
namespace {

TEST(CliArguments, BadWordsAreRefusedWithAMessage) {
  testing::TempDir dir;
  ASSERT_TRUE(fixture::write_demo_data(dir.path(), nullptr));
  const std::string data = "--data " + dir.path() + " ";
  struct Case {
    std::string args;
    const char* says;
  };
  const Case cases[] = {
      {"show " + data + "--line ' 5'", "--line needs a line index (digits only), not ' 5'"},
      {"show " + data + "--line +5", "not '+5'"},
      {"show " + data + "--line '5 '", "not '5 '"},
      {"show " + data + "--line -1", "not '-1'"},
      {"show " + data + "--line 99999999999", "not '99999999999'"},
      {"show " + data + "--line 2 --line 3", "--line given more than once"},
      {"show " + data + "--line 2 " + data, "--data given more than once"},
      {"show " + data + "--line 2 --format text --format rtf", "--format given more than once"},
      {"show " + data + "--line 2 --term \"$(printf '\\377')\"", "--term is not valid UTF-8: byte 0xFF at offset 0"},
      {"show " + data + "--line 2 --term \"甲$(printf '\\355\\240\\200')\"", "byte 0xED at offset 3"},
      {"search " + data + "\"$(printf '\\300\\200')\"", "TERM is not valid UTF-8: byte 0xC0 at offset 0"},
      {"search " + data + "--kind full --kind title 經", "--kind given more than once"},
      {"search --data " + dir.path() + "/nowhere 經", "Veltar.sdc: 文件不存在"},
  };
  for (const Case& c : cases) {
    const CliRun r = run_cli(c.args, true);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << " said: " << r.out;
  }
  // The sound forms still run.
  EXPECT_EQ(run_cli("show " + data + "--line 2").exit_code, 0);
  EXPECT_EQ(run_cli("show " + data + "--line 2 --term 舍衛國 --format hits").exit_code, 0);
}

}  // namespace
}  // namespace corvel

// corvel-mkdata's command line, as argument vectors: each refusal exits 2
// with the usage before anything is written, the conventional forms reach
// the build (which then refuses a source without dist/ with exit 1), and
// --help lists every option.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace corvel {
namespace {

struct MkdataRun {
  // Stays -1 if the program could not be started or did not exit normally, which matches none of
  // the expected codes.
  int exit_code = -1;
  std::string out;  // standard output and standard error together
};

// Runs the program through the shell and returns once it has ended. Only the program's path is
// quoted: args is split by the shell, so a path with a space in it would arrive as two arguments.
MkdataRun run_mkdata(const std::string& args) {
  const std::string command = std::string("'") + CORVEL_MKDATA_EXE + "' " + args + " 2>&1";
  MkdataRun r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  // Reads to the end of the output before pclose, so that the program is not cut off while still
  // writing.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  const int status = ::pclose(p);
  // The status from pclose is a wait status, not the exit code itself, and holds an exit code only
  // after a normal exit.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(MkdataArguments, EachVectorGivesItsExitAndMessage) {
  // The process id keeps parallel runs apart. The folder is deliberately not created here, because
  // its absence is checked at the end.
  const std::string scratch =
      (std::filesystem::temp_directory_path() / ("corvel-mkdata-args-" + std::to_string(::getpid()))).string();
  const std::string out = scratch + "/data";
  struct Case {
    std::string args;
    int exit_code;
    // Only a part of the output, so the rest of the wording may change without breaking the row.
    std::string says;
  };
  const Case cases[] = {
      {"", 2, "--source is required"},
      {"--source /nowhere", 2, "--out is required"},
      {"--source", 2, "--source"},
      {"--source /nowhere --out", 2, "Usage: corvel-mkdata [OPTIONS]"},
      {"--bogus --source /nowhere --out " + out, 2, "unknown option '--bogus'"},
      {"-x", 2, "unknown option '-x'"},
      {"--source /nowhere --out " + out + " extra", 2, "extra"},
      {"--source= --out " + out, 2, "--source needs a value after '='"},
      {"--source /a --source /b --out " + out, 2, "--source given more than once"},
      {"--subset --subset --source /nowhere --out " + out, 2, "--subset given more than once"},
      {"--subset=no --source /nowhere --out " + out, 2, "Usage: corvel-mkdata"},
      {"--quiet=yes --source /nowhere --out " + out, 2, "Usage: corvel-mkdata"},
      // Taken: the build itself refuses the source.
      {"--source=/nowhere --out=" + out, 1, "/nowhere has no dist/ folder"},
      {"--quiet --subset --source /nowhere --out " + out, 1, "has no dist/ folder"},
      {"--source /nowhere --out " + out + " --scans=" + scratch + "/scans", 1, "has no dist/ folder"},
      {"--source /nowhere --out " + out + " --scans " + out, 1, "the scans need a folder of their own"},
      {"--source /nowhere --out /", 1, "will not overwrite /"},
  };
  for (const Case& c : cases) {
    const MkdataRun r = run_mkdata(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args << " said: " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << " said: " << r.out;
  }
  // The data and scans folders both lie under scratch, so this one check covers the rows that name
  // either.
  EXPECT_FALSE(std::filesystem::exists(scratch)) << "a refused line wrote something";
  // Clears up only when the check above has failed.
  std::filesystem::remove_all(scratch);
}

TEST(MkdataArguments, HelpListsEveryOptionAndVersionTheOneVersion) {
  const MkdataRun help = run_mkdata("--help");
  EXPECT_EQ(help.exit_code, 0);
  for (const char* option : {"--source DIR", "--out DATA_DIR", "--subset", "--scans SCANS_DIR", "--quiet",
                             "--version", "--help"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option << " missing from: " << help.out;
  // The whole output is compared, with standard error included, so a stray warning fails too.
  EXPECT_EQ(run_mkdata("--version").out, std::string("corvel-mkdata ") + CORVEL_VERSION + "\n");
  // Without --version this line would exit 2 for want of --out, so --version must be acted on
  // before the required options are checked.
  EXPECT_EQ(run_mkdata("--version --source /x").exit_code, 0);
}

}  // namespace
}  // namespace corvel

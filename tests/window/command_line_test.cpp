// The window's command line as argument vectors: what starts the window
// (with which arguments), what ends the program at once with which code and
// words, and that the program answers those without any display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QStringList>
#include <cstdio>
#include <string>

#include "shell/frame/command_line.h"

namespace corvel {
namespace {

struct Case {
  QStringList words;   // after the program's name
  int exit_code;       // -1: the window starts
  const char* says;    // in the output or error text; for a start, the --data value
};

TEST(WindowCommandLine, EachVectorStartsTheWindowOrEndsWithItsCode) {
  const std::string version = std::string("corvel ") + CORVEL_VERSION + "\n";
  const Case cases[] = {
      {{}, -1, ""},
      {{"--data", "/srv/corpus/data"}, -1, "/srv/corpus/data"},
      {{"--data=/srv/corpus/data"}, -1, "/srv/corpus/data"},
      // Qt's own options pass through to QApplication, in Qt's spelling and ours.
      {{"-platform", "offscreen", "-style", "fusion", "-reverse"}, -1, ""},
      {{"--platform=offscreen", "--data", "d"}, -1, "d"},
      {{"--version"}, 0, version.c_str()},
      {{"--version", "--help"}, 0, version.c_str()},
      {{"--help"}, 0, "--data DIR"},
      {{"-h"}, 0, "--version"},
      {{"--bogus"}, 2, "Unknown option 'bogus'"},
      {{"-x"}, 2, "Unknown option 'x'"},
      {{"--data"}, 2, "Missing value after '--data'"},
      {{"-platform"}, 2, "Missing value after '-platform'"},
      {{"--data", "a", "--data", "b"}, 2, "--data given more than once"},
      {{"--data="}, 2, "--data needs a folder"},
      {{"poem.txt"}, 2, "unexpected word 'poem.txt'"},
      {{"--", "--data"}, 2, "unexpected word '--data'"},
  };
  for (const Case& c : cases) {
    const CommandLineOutcome outcome = read_window_command_line(QStringList{"corvel"} + c.words);
    const std::string line = c.words.join(' ').toStdString();
    if (c.exit_code < 0) {
      EXPECT_FALSE(outcome.exit_code) << line << ": " << outcome.err.toStdString();
      EXPECT_EQ(outcome.arguments.data_folder.toStdString(), c.says) << line;
      continue;
    }
    ASSERT_TRUE(outcome.exit_code) << line;
    EXPECT_EQ(*outcome.exit_code, c.exit_code) << line;
    const std::string said = (outcome.out + outcome.err).toStdString();
    EXPECT_NE(said.find(c.says), std::string::npos) << line << " said: " << said;
    if (c.exit_code == 2) {
      EXPECT_NE(said.find("Usage: corvel [OPTIONS]"), std::string::npos) << line;
    }
  }
}

// The program itself, without a display: these never reach the window system.
TEST(WindowCommandLine, TheProgramAnswersWithoutADisplay) {
  struct Run {
    const char* args;
    int exit_code;
  };
  for (const Run& run : {Run{"--version", 0}, Run{"--help", 0}, Run{"--bogus", 2}, Run{"--version --help", 0}}) {
    const std::string command =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + CORVEL_WINDOW_EXE + "' " + run.args +
        " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << run.args;
    EXPECT_EQ(WEXITSTATUS(status), run.exit_code) << run.args;
  }
}

}  // namespace
}  // namespace corvel

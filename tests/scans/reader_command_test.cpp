// Reader command lines: the parameter string of the known readers' examples, the
// Windows splitting rules, and the arguments a started program receives.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <fstream>
#include <thread>

#include "scans/reader_command.h"
#include "scan_fixture.h"

namespace corvel {
namespace {

using Args = std::vector<std::string>;

TEST(BuildParameters, KnownReadersExamples) {
  EXPECT_EQ(build_parameters("-NoRegister <file> -n <page>", "D:\\b\\1.pdf", "12"),
            "-NoRegister \"D:\\b\\1.pdf\" -n 12");
  // The text after the path becomes a quoted argument of its own here, although the template has
  // no blank between the two.
  EXPECT_EQ(build_parameters("<file>page=<page>", "D:\\b\\1.caj", "12"), "\"D:\\b\\1.caj\" \"page=12\"");
  EXPECT_EQ(build_parameters("/A page=<page>=OpenActions <file>", "/b/1.pdf", "3"),
            "/A page=3=OpenActions \"/b/1.pdf\"");
  // The page stays attached to the closing quote, so splitting the string gives the single
  // argument /b/1.djvu#3.
  EXPECT_EQ(build_parameters("<file>#<page>", "/b/1.djvu", "3"), "\"/b/1.djvu\"#3");
}

// Unless the template has both placeholders and the page is not empty, the whole template is
// dropped, including plain options such as -NoRegister. That way no reader is started with a bare
// -n that has no number behind it.
TEST(BuildParameters, WithoutPageOrPlaceholder_IsTheQuotedPath) {
  EXPECT_EQ(build_parameters("-NoRegister <file>", "/b/1.pdf", "12"), "\"/b/1.pdf\"");
  EXPECT_EQ(build_parameters("-n <page>", "/b/1.pdf", "12"), "\"/b/1.pdf\"");
  EXPECT_EQ(build_parameters("-NoRegister <file> -n <page>", "/b/1.pdf", ""), "\"/b/1.pdf\"");
  EXPECT_EQ(build_parameters("", "/b/1.pdf", "12"), "\"/b/1.pdf\"");
  EXPECT_EQ(reader_arguments("-NoRegister <file>", "/b/1.pdf", "12"), Args{"/b/1.pdf"});
}

TEST(BuildParameters, PageBeforeFile) {
  EXPECT_EQ(build_parameters("-p <page> <file>", "/b/1.pdf", "9"), "-p 9 \"/b/1.pdf\"");
  // The split comes right after the first placeholder, whichever it is, so the bar goes with the
  // path and not with the page.
  EXPECT_EQ(build_parameters("<page>|<file>", "/b/1.caj", "9"), "\"9\" \"|/b/1.caj\"");
}

TEST(SplitWindowsCommandLine, TheRuntimesRules) {
  const struct {
    const char* line;
    Args args;
  } cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {" \t a\tb \t", {"a", "b"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"\"\" x", {"", "x"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"a\\\\b", {"a\\\\b"}},            // backslashes before no quote stay
      {"a\\\\\"b c\"", {"a\\b c"}},      // 2n before a quote: n, and the quote acts
      {"a\\\\\\\"b", {"a\\\"b"}},        // 2n+1: n and a literal quote
      {"\\\"a\\\"", {"\"a\""}},
      {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
      {"\"unterminated run", {"unterminated run"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_windows_command_line(c.line), c.args) << c.line;
}

// ---- the arguments a started reader receives ----

struct LaunchCase {
  const char* what;
  std::string template_text, file, page;
  // Passed on to reader_arguments() to ask for the CAJ form, in which the first placeholder is cut
  // off as its own argument.
  bool caj;
  Args expected;
};

std::vector<LaunchCase> launch_cases() {
  const std::string foxit = "-NoRegister <file> -n <page>";
  // Builds a case in which only the file name varies. The file stands between other arguments, so
  // a name that is split, expanded or dropped moves or changes what follows it.
  auto fox = [&](const char* what, const std::string& file) {
    return LaunchCase{what, foxit, file, "12", false, {"-NoRegister", file, "-n", "12"}};
  };
  // The template is split by the quoting rules, but the inserted file and page are not read again.
  // A name with blanks, quotes, shell characters or the text <page> in it must arrive as one
  // unchanged argument, and an empty name as an empty argument.
  return {
      {"Foxit", foxit, "D:\\b\\1.pdf", "12", false, {"-NoRegister", "D:\\b\\1.pdf", "-n", "12"}},
      {"CAJ", "<file>page=<page>", "D:\\b\\1.caj", "12", true, {"D:\\b\\1.caj", "page=12"}},
      {"Adobe", "/A page=<page>=OpenActions <file>", "/b/1.pdf", "12", false, {"/A", "page=12=OpenActions", "/b/1.pdf"}},
      {"WinDjView", "<file>#<page>", "/b/1.djvu", "12", false, {"/b/1.djvu#12"}},
      {"no page placeholder", "-n <file>", "/b/1.pdf", "12", false, {"/b/1.pdf"}},
      {"empty page", foxit, "/b/1.pdf", "", false, {"/b/1.pdf"}},
      {"empty template", "", "/b/1.pdf", "12", false, {"/b/1.pdf"}},
      {"evince", "--page-index=<page> <file>", "/b/1.pdf", "7", false, {"--page-index=7", "/b/1.pdf"}},
      {"okular", "-p <page> <file>", "/b/1.pdf", "7", false, {"-p", "7", "/b/1.pdf"}},
      {"mupdf", "<file> <page>", "/b/1.pdf", "7", false, {"/b/1.pdf", "7"}},
      {"djview", "-page=<page> <file>", "/b/1.djvu", "7", false, {"-page=7", "/b/1.djvu"}},
      {"quoted literal", "\"-title=my book\" <file> <page>", "/b/1.pdf", "7", false, {"-title=my book", "/b/1.pdf", "7"}},
      {"quoted placeholder", "\"<file>\" -p <page>", "/b/1.pdf", "7", false, {"/b/1.pdf", "-p", "7"}},
      {"placeholder inside a quoted run", "\"--file=<file> x\" <page>", "/b/1 a.pdf", "7", false, {"--file=/b/1 a.pdf x", "7"}},
      {"2n backslashes", "a\\\\\"b c\" <file> <page>", "/b/1.pdf", "7", false, {"a\\b c", "/b/1.pdf", "7"}},
      {"2n+1 backslashes", "a\\\\\\\"b <file> <page>", "/b/1.pdf", "7", false, {"a\\\"b", "/b/1.pdf", "7"}},
      {"literal backslashes", "C:\\x\\ <file> <page>", "/b/1.pdf", "7", false, {"C:\\x\\", "/b/1.pdf", "7"}},
      {"empty quoted argument", "\"\" <file> <page>", "/b/1.pdf", "7", false, {"", "/b/1.pdf", "7"}},
      {"doubled quote", "\"a\"\"b\" <file> <page>", "/b/1.pdf", "7", false, {"a\"b", "/b/1.pdf", "7"}},
      {"tabs and runs of blanks", "-n\t<page>   \t<file>  ", "/b/1.pdf", "7", false, {"-n", "7", "/b/1.pdf"}},
      fox("spaces", "/s/a b  c.pdf"),
      fox("double quote", "/s/a\"b.pdf"),
      fox("quote after backslashes", "/s/a\\\\\"b.pdf"),
      fox("trailing backslash", "/s/dir\\"),
      fox("dollar", "/s/$HOME.pdf"),
      fox("command substitution", "/s/$(id)`id`.pdf"),
      fox("semicolons", "/s/;rm -rf x;.pdf"),
      fox("newline", "/s/a\nb.pdf"),
      fox("tab", "/s/a\tb.pdf"),
      fox("leading dash", "-rf.pdf"),
      fox("double dash", "--"),
      fox("glob", "/s/*?[a].pdf"),
      fox("single quotes", "/s/'a'.pdf"),
      fox("pipes and redirections", "/s/|&><.pdf"),
      fox("printf", "/s/%s%n.pdf"),
      fox("placeholder text in the name", "/s/<page><file>.pdf"),
      fox("Chinese", "/s/中華Veltar 第1册.pdf"),
      fox("outside the BMP", "/s/\xF0\xA0\x80\x80.pdf"),
      fox("empty", ""),
      {"page with blanks and quotes", foxit, "/b/1.pdf", "1 \"2\"", false, {"-NoRegister", "/b/1.pdf", "-n", "1 \"2\""}},
      {"hostile with WinDjView", "<file>#<page>", "/s/a b#c\".djvu", "3", false, {"/s/a b#c\".djvu#3"}},
      {"hostile with CAJ", "<file>page=<page>", "/s/a \"b\" $x.caj", "3", true, {"/s/a \"b\" $x.caj", "page=3"}},
      {"hostile with Adobe", "/A page=<page>=OpenActions <file>", "-x \"y\".pdf", "3", false,
       {"/A", "page=3=OpenActions", "-x \"y\".pdf"}},
      {"CAJ, page first", "<page>|<file>", "/s/a b.caj", "3", true, {"3", "|/s/a b.caj"}},
  };
}

// What the program received, or none after a few seconds.
std::optional<Args> read_echo(const std::string& path) {
  // Up to 500 tries 10 ms apart, about five seconds. The first successful open is taken as the
  // result, so the echo program has to make its file appear complete.
  for (int i = 0; i < 500; ++i) {
    std::ifstream f(path, std::ios::binary);
    if (f) {
      Args args;
      uint32_t n = 0;
      // Each argument is stored as a 4-byte length in the machine's byte order, followed by its
      // bytes. A separator would not do, since arguments may be empty or contain newlines. The
      // loop ends when no further length can be read.
      while (f.read(reinterpret_cast<char*>(&n), sizeof n)) {
        std::string a(n, '\0');
        f.read(a.data(), n);
        args.push_back(std::move(a));
      }
      return args;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

TEST(ReaderArguments, StartedProgramReceivesEachArgumentUnchanged) {
  const auto cases = launch_cases();
  // Guards against the table being cut down unnoticed, which would leave the loop below passing on
  // fewer cases.
  ASSERT_GE(cases.size(), 40u);
  scan_test::TempFolder dir;
  int number = 0;
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Args args = reader_arguments(c.template_text, c.file, c.page, c.caj);
    // Checks the built list before starting anything, so a failure here points to
    // reader_arguments() and one further down to the way the program was started.
    EXPECT_EQ(args, c.expected);
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    // Each case has its own output file, so a late program from an earlier case cannot be read as
    // this one. The name goes into the environment before the start, because the child inherits it
    // from there.
    const std::string out = dir / ("echo" + std::to_string(number++));
    ::setenv("CORVEL_ARGV_ECHO_OUT", out.c_str(), 1);
    // The arguments are handed over as a list and no shell reads them, which is why $HOME or a
    // semicolon in a name stays plain text.
    ASSERT_TRUE(QProcess::startDetached(QString::fromUtf8(CORVEL_ARGV_ECHO), list));
    const auto received = read_echo(out);
    // Stops here when no output came in time; the next line reads the value and needs one.
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, c.expected);
  }
}

// For names without quotes the Windows split of the parameter string and
// the argument list agree: both forms say the same thing.
TEST(ReaderArguments, AgreeWithTheSplitParameterString) {
  for (const LaunchCase& c : launch_cases()) {
    // Leaves out the CAJ cases, since both calls below pass false for that form, and names, pages
    // or templates whose quotes or backslashes would mix with the quotes around the path when the
    // string is split again.
    if (c.caj || c.file.find_first_of("\"\\\n") != std::string::npos || c.page.find('"') != std::string::npos ||
        c.template_text.find('"') != std::string::npos || c.file.empty())
      continue;
    SCOPED_TRACE(c.what);
    // For WinDjView the string "/b/1.djvu"#12 splits into the one argument /b/1.djvu#12, the same
    // as the list built directly. A change to one of the two functions has to be matched in the
    // other.
    EXPECT_EQ(split_windows_command_line(build_parameters(c.template_text, c.file, c.page, false)),
              reader_arguments(c.template_text, c.file, c.page, false));
  }
}

}  // namespace
}  // namespace corvel

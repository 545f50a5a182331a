// corvel-cli's command line, as argument vectors: the forms the conventions
// allow ("--opt=value", "--" before a word that starts with "-"), and every
// refusal checked before anything is read, each exiting 2 with a message
// that names what was wrong and the command's usage.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"
#include "fixture/demo_data.h"
#include "test_files.h"

namespace corvel {
namespace {

// Runs corvel-cli on tables of argument strings and compares the exit code and a piece of the
// output with what each row expects. A row goes from a test's table through check into run_cli,
// and a shell parses the arguments, so rows can use quoting, redirection and command substitution.
// The fixture gives its tests a demo folder, reached through a ready-made --data prefix, while the
// larger searches need the sample folder and are skipped without it. Help and version are tested
// apart, with no data folder.
struct Case {
  // Reaches the shell as written: a space splits words, so a value holding "|", "<" or a leading
  // space must carry its own quotes inside the string.
  std::string args;
  int exit_code;
  std::string says;  // in standard output and standard error together
};

// Uses EXPECT, not ASSERT, so a failing row does not hide the rows after it. Each message repeats
// the arguments and the output, because a failure is reported at these lines and not at the row.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The second argument puts standard error into r.out too; the refusals' words are looked for
    // there.
    const CliRun r = run_cli(c.args, true);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args << " said: " << r.out;
    // A substring match: an empty says is found at position 0, so such a row tests the exit code
    // alone.
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << " said: " << r.out;
  }
}

class CliArguments : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no row is judged against a
  // folder that was not written.
  void SetUp() override { ASSERT_TRUE(fixture::write_demo_data(dir_.path(), nullptr)); }
  // Must stay declared before data_, whose initializer calls dir_.path(): members are initialized
  // in the order of their declaration.
  testing::TempDir dir_;
  // The trailing space lets a row append the next option or term directly; without it "--line"
  // would run into the folder's name.
  const std::string data_ = "--data " + dir_.path() + " ";
};

TEST_F(CliArguments, TheConventionalFormsAreTaken) {
  // These rows need only the demo folder and come before the skip below, so they run on every
  // machine. "0002" is taken as a line index in spite of its zeros, and convert reads /dev/null so
  // that it meets the end of its input at once instead of waiting for text.
  check({
      {"show --data=" + dir_.path() + " --line=2 --format=hits --term=舍衛國", 0, "\"target_line\":2"},
      {"show " + data_ + "--line 0002", 0, ""},
      {"show " + data_ + "--line=3 --script=traditional --variants=base", 0, "不垢不淨"},
      {"convert --to=simplified < /dev/null", 0, ""},
      {"dump -- " + dir_.path() + "/Veltar.sdc", 0, "\"lines\""},
      {"reader-args --file=a.pdf --page=3 --template='-p %p %f'", 0, "\"argv\""},
  });
  const std::string sample = CORVEL_SAMPLE_DATA;
  // GTEST_SKIP returns from the test, so nothing below runs without the sample folder; the rows
  // above have been checked by then.
  if (!std::filesystem::exists(sample + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << sample;
  // The expected fragments show how the words were understood, not just that they were taken: "--
  // --count" must answer with a results list, and two --scope options must both appear in the one
  // scope string. The query terms are quoted, or the shell would make a pipe of their "|".
  check({
      {"search --data=" + sample + " --count 明月", 0, "\"texts\""},
      {"search --data " + sample + " --count -- 明月", 0, "\"texts\""},
      // After "--" a word that looks like an option is the term.
      {"search --data " + sample + " -- --count", 0, "\"results\":[]"},
      {"search --data " + sample + " --kind=title --count 明月", 0, "\"hits\""},
      // --scope comes again and again; each occurrence takes one word.
      {"search --data " + sample + " --count --scope=dynasty:唐 --scope author:李白 明月", 0, "\"scope\":\"唐 · 李白\""},
      {"search --data " + sample + " --facets=dynasty,form --format csv 明月", 0, "facet,group,detail,path"},
      {"search --data " + sample + " --kind similar --max-diff=1 --indels 床前明月光", 0, "\"max_diff\":1"},
      {"search --data " + sample + " --kind=similar --count 床前明月光疑是地上霜", 0, "\"texts\""},
      {"search --data " + sample + " --kind similar 床前", 0, "\"max_diff\":0"},
      {"parallels --data " + sample + " --line=0", 0, "\"lines\""},
      {"search --data " + sample + " --kind similar --scope dynasty:唐 --count 床前明月光", 0, "\"scope\":\"唐\""},
      {"search --data " + sample + " --kind=query --count '明月 | 故鄉'", 0, "\"texts\""},
      {"search --data " + sample + " --kind query --count --explain '明月 -故鄉'", 0, "\"plan\""},
      {"search --data " + sample + " --kind query --count --scope dynasty:唐 '明月 | 故鄉'", 0, "\"scope\":\"唐\""},
  });
}

TEST_F(CliArguments, RefusalsExitTwoWithTheUsage) {
  // Held by the rows where the usage is the point; a row has room for one fragment, so "--kind"
  // without a value is run twice, once for the usage and once for the option's name.
  const std::string usage = "Usage: corvel-cli search [OPTIONS] TERM";
  // Most rows break one rule each, so the message can be tied to that rule. The limit on
  // --max-diff is tested in two steps: 4 is over the fixed limit of 3, while 3 is within it but
  // too many for a term of 6 characters, which allows 2. Query positions count characters from 1:
  // in "明月 |" the bar comes after two characters and a space, hence character 4. The one row
  // expecting 0 is the template whose value starts with "-".
  check({
      {"", 2, "no command given"},
      {"bogus", 2, "unknown command 'bogus'"},
      {"--bogus", 2, "unknown option '--bogus'"},
      {"--data x search 經", 2, "unknown option '--data'"},
      {"search " + data_ + "--kind", 2, usage},
      {"search " + data_ + "--kind", 2, "--kind"},
      {"search " + data_ + "--bogus 經", 2, "--bogus"},
      {"search " + data_ + "-x 經", 2, "-x"},
      {"search " + data_, 2, "TERM is required"},
      {"search " + data_ + "經 緯", 2, "緯"},
      {"search --data= 經", 2, "--data needs a value after '='"},
      {"search " + data_ + "--kind poem 經", 2, "--kind is one of full|title|author|similar|query, not 'poem'"},
      {"search " + data_ + "--count=no 經", 2, usage},
      {"search " + data_ + "--repeat 3 經", 2, "--repeat requires --count"},
      {"search " + data_ + "--count --context 3 經", 2, "excludes"},
      {"search " + data_ + "--format csv 經", 2, "--format requires --context or --facets"},
      {"search " + data_ + "--context 3 --bom 經", 2, "--bom requires --format"},
      {"search " + data_ + "--kind full --kind title 經", 2, "--kind given more than once"},
      {"search " + data_ + "--count --count 經", 2, "--count given more than once"},
      {"search " + data_ + "--scope poet:李白 經", 2, "unknown scope kind 'poet'"},
      {"search " + data_ + "--scope line:x 經", 2, "line: takes a line index (digits only), not 'x'"},
      {"search " + data_ + "--scope dynasty: 經", 2, "names nothing after its colon"},
      {"search " + data_ + "--scope 經", 2, "a scope is collection:NAME, line:L, dynasty:NAME or author:NAME"},
      {"search " + data_ + "--scope dynasty:唐朝 經", 2, "no dynasty is named 唐朝; near names: 唐"},
      {"search " + data_ + "--scope line:99 經", 2, "no line 99 in the catalogue"},
      {"search " + data_ + "--facets book 經", 2, "--facets takes dynasty, collection, author, form and tune"},
      {"search " + data_ + "--facets form,form 經", 2, "--facets names form twice"},
      {"search " + data_ + "--facets form --count 經", 2, "excludes"},
      {"search " + data_ + "--facets form --facets tune 經", 2, "--facets given more than once"},
      {"show " + data_, 2, "--line is required"},
      // An unknown option is named before a missing one.
      {"show " + data_ + "--bogus", 2, "unknown option '--bogus'"},
      // A value that starts with "-" is the value, not an option.
      {"reader-args --file a.pdf --page 3 --template '-p <page> <file>'", 0, "[\"-p\",\"3\",\"a.pdf\"]"},
      {"show " + data_ + "--line 2 --line 3", 2, "--line given more than once"},
      {"show " + data_ + "--line 2 " + data_, 2, "--data given more than once"},
      {"show " + data_ + "--line=2 --line 3", 2, "--line given more than once"},
      {"show " + data_ + "--line 2 --format text --format rtf", 2, "--format given more than once"},
      {"show " + data_ + "--line 2 --format png", 2, "--format is one of rtf|text|hits|pdf, not 'png'"},
      {"show " + data_ + "--line 2 --script hans", 2, "--script is one of stored|traditional|simplified, not 'hans'"},
      {"show " + data_ + "--line 2 --variants all", 2, "--variants is one of both|base|revised, not 'all'"},
      {"show " + data_ + "--line 2 --script=simplified --script stored", 2, "--script given more than once"},
      {"convert", 2, "--to is required"},
      {"char", 2, "CHARACTER is required"},
      {"search " + data_ + "--kind title --variant-chars 明月", 2, "--variant-chars goes with a full-text search"},
      {"search " + data_ + "--max-diff 1 明月", 2, "--max-diff and --indels go with --kind similar"},
      {"search " + data_ + "--kind full --indels 明月", 2, "--max-diff and --indels go with --kind similar"},
      {"search " + data_ + "--kind similar --max-diff 4 明月光", 2, "--max-diff needs a number of characters (at most 3)"},
      {"search " + data_ + "--kind similar --context 3 明月光", 2, "--context goes with a full-text search or a query"},
      {"search " + data_ + "--kind similar 明", 2, "相似檢索至少要兩個字"},
      {"search " + data_ + "--kind similar --max-diff 3 床前明月光疑", 2, "6個字的檢索詞最多容許2個字不同"},
      {"search " + data_ + "--kind similar ，。", 2, "沒有可檢索的漢字"},
      {"search " + data_ + "--kind similar --facets dynasty 明月光", 2, "--facets goes with the full-text, title and author searches"},
      {"parallels " + data_, 2, "--line is required"},
      {"parallels " + data_ + "--line 0 --from 3", 2, "--from requires --to"},
      {"parallels " + data_ + "--line 0 --from 3 --to 5 --min-score 2", 2, "--min-score needs a score (at least 4)"},
      {"search " + data_ + "--reading base --kind author 明月", 2, "--reading goes with a full-text search"},
      {"search " + data_ + "--reading old 明月", 2, "--reading is one of revised|base|either, not 'old'"},
      {"search " + data_ + "--reading either --variant-chars 明月", 2, "--reading base|either goes with neither --variant-chars nor --facets"},
      {"search " + data_ + "--kind query --variant-chars 明月", 2, "--variant-chars goes with a full-text search"},
      {"search " + data_ + "--explain 經", 2, "--explain goes with --kind query"},
      {"search " + data_ + "--kind query --explain --context 2 經", 2, "--explain does not go with --context"},
      {"search " + data_ + "--kind title --context 2 經", 2, "--context goes with a full-text search or a query"},
      {"search " + data_ + "--kind query '明月 |'", 2, "the query is refused at character 4: 「|」後面少了詞"},
      {"char --no-corpus " + data_ + "峯", 2, "--data excludes --no-corpus"},
      {"convert --to stored", 2, "--to is one of traditional|simplified, not 'stored'"},
      {"convert --to traditional extra", 2, "extra"},
      {"dump", 2, "FILE is required"},
      {"page --line 1 --edition 0", 2, "--data is required"},
      {"reader-args --page 3", 2, "--file is required"},
      {"reader-args --file a.pdf --family epub", 2, "--family is one of pdf|djvu|caj|image, not 'epub'"},
  });
}

// Numbers are digits only, and no length of digits overflows: each is
// refused by its value, never wrapped into a small one.
TEST_F(CliArguments, NumbersAreDigitsOnlyAndNeverOverflow) {
  // Ends in a space, so each row below adds only the value under test.
  const std::string show = "show " + data_ + "--line ";
  // The values sit on both sides of each limit. 2147483648 is one too many for the number itself,
  // while 2147483647 passes that check and is refused later, by the catalogue, in other words.
  // 18446744073709551617 is 2^64 + 1 and would become 1 if it wrapped in 64 bits. The zero-padded
  // 2 is accepted, so it is the value that counts and not the number of digits.
  check({
      {show + "' 5'", 2, "--line needs a line index (digits only), not ' 5'"},
      {show + "+5", 2, "not '+5'"},
      {show + "'5 '", 2, "not '5 '"},
      {show + "-1", 2, "not '-1'"},
      {show + "0x10", 2, "(digits only), not '0x10'"},
      {show + "''", 2, "(digits only), not ''"},
      {show + "2147483648", 2, "--line needs a line index (at most 2147483647), not '2147483648'"},
      {show + "99999999999", 2, "(at most 2147483647), not '99999999999'"},
      // 19 digits and more: past int64 as well.
      {show + "4294967298000000000", 2, "(at most 2147483647), not '4294967298000000000'"},
      {show + "9223372036854775808", 2, "(at most 2147483647), not '9223372036854775808'"},
      {show + "18446744073709551617", 2, "(at most 2147483647), not '18446744073709551617'"},
      {show + "000000000000000000002", 0, ""},
      {show + "2147483647", 2, "line 2147483647 is not in the catalogue"},
      {"search " + data_ + "--context 201 經", 2, "--context needs a number of characters (at most 200), not '201'"},
      {"search " + data_ + "--context 99999999999999999999 經", 2, "(at most 200)"},
      {"search " + data_ + "--count --repeat 0 經", 2, "--repeat needs a number of runs (at least 1), not '0'"},
      {"search " + data_ + "--count --repeat 1000001 經", 2, "(at most 1000000)"},
      {"page " + data_ + "--line 1 --edition 3", 2, "--edition needs an edition number (at most 2), not '3'"},
      {"page " + data_ + "--line 1 --edition 12345678901234567890", 2, "(at most 2)"},
  });
}

TEST_F(CliArguments, WordsThatAreNotUtf8AreRefused) {
  // The shell's printf turns octal escapes into raw bytes: \377 is 0xFF, \355\240\200 is ED A0 80,
  // an encoded surrogate, and \300\200 is an overlong zero. Offsets count bytes, not characters: 甲
  // takes three bytes in UTF-8, so the bad byte after it is at offset 3. The last row is valid
  // text with a folder that does not exist, and must name the file it could not find.
  check({
      {"show " + data_ + "--line 2 --term \"$(printf '\\377')\"", 2, "--term is not valid UTF-8: byte 0xFF at offset 0"},
      {"show " + data_ + "--line 2 --term \"甲$(printf '\\355\\240\\200')\"", 2, "byte 0xED at offset 3"},
      {"search " + data_ + "\"$(printf '\\300\\200')\"", 2, "TERM is not valid UTF-8: byte 0xC0 at offset 0"},
      {"search --data " + dir_.path() + "/nowhere 經", 2, "Veltar.sdc: 文件不存在"},
  });
}

// --help lists every command and every option; --version prints the one
// version, whatever follows it.
TEST(CliHelp, ListsEveryOptionAndTheVersion) {
  const CliRun help = run_cli("--help");
  EXPECT_EQ(help.exit_code, 0);
  // Options are listed with the name of their value, so renaming a placeholder such as "--data
  // DIR" fails here as well as dropping the option.
  for (const char* word : {"dump", "authors", "show", "search", "page", "reader-args", "--data DIR", "--kind",
                           "--count", "--repeat N", "--context N", "--format json|csv", "--bom", "--line N",
                           "--term TERM", "--format rtf|text|hits", "--edition N", "--template T", "--file F",
                           "--page P", "--family", "--version", "--scope KIND:NAME", "--facets LIST", "XDG_DATA_DIRS",
                           "parallels", "--max-diff N", "--indels", "--min-score N", "--from N", "--to N",
                           "--explain"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  const CliRun search_help = run_cli("search --help");
  EXPECT_EQ(search_help.exit_code, 0);
  EXPECT_NE(search_help.out.find("Usage: corvel-cli search [OPTIONS] TERM"), std::string::npos) << search_help.out;
  EXPECT_NE(search_help.out.find("--bom"), std::string::npos);
  // The reverse check: --edition is taken by page, so finding it here would mean that search's
  // help is not limited to its own options.
  EXPECT_EQ(search_help.out.find("--edition"), std::string::npos) << "another command's option";

  // Compared whole, newline included, so any extra output fails.
  const std::string version = std::string("corvel-cli ") + CORVEL_VERSION + "\n";
  EXPECT_EQ(run_cli("--version").out, version);
  EXPECT_EQ(run_cli("--version --help").out, version);
}

}  // namespace
}  // namespace corvel

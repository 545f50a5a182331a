#include "corpus/data_folder/built_together.h"

#include <algorithm>
#include <functional>

#include "corpus/authors/author_parse.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "text/index_unit.h"
#include "corpus/index/open_indexes.h"
#include "text/search_alphabet.h"
#include "text/decimal.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel {
namespace {

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a file stands in for, and what goes when it does not belong.
struct MainFile {
  std::string path;
  const char* partner;      // what it was not built with
  const char* consequence;  // what cannot be used; "" when nothing
  bool full_text, title, author, authors_lists;
};

std::vector<MainFile> main_files(const std::string& catalogue) {
  const std::string authors = author_catalogue_file(catalogue);
  // The author catalogue's entries open corpus lines: with another
  // corpus catalogue its searches and lists would open other texts too.
  const char* searches = "檢索、經名-著者表與著者表都不可用";
  const char* author_lists = "著者檢索、經名-著者表與著者表不可用";
  return {
      {catalogue, "索引", searches, true, true, true, true},
      {authors, "索引", author_lists, false, false, true, true},
      {index_word_file(catalogue, ""), "目錄", "全文檢索不可用", true, false, false, false},
      {index_posting_file(catalogue, ""), "目錄", "全文檢索不可用", true, false, false, false},
      {index_word_file(catalogue, "Title"), "目錄", "標題檢索不可用", false, true, false, false},
      {index_posting_file(catalogue, "Title"), "目錄", "標題檢索不可用", false, true, false, false},
      {index_word_file(authors, "Author"), "著者目錄", "著者檢索不可用", false, false, true, false},
      {index_posting_file(authors, "Author"), "著者目錄", "著者檢索不可用", false, false, true, false},
      {text_store_file(catalogue), "目錄", "", false, false, false, false},
      {second_text_store_file(catalogue), "目錄", "", false, false, false, false},
  };
}

std::string not_built_with(const std::string& path, const char* partner, const char* consequence) {
  std::string what = name_of(path) + " 與" + partner + "不是同一次建立的";
  if (*consequence) what += std::string("：") + consequence;
  return what;
}

// Where a file lies relative to the data folder; "" when outside it.
std::string relative_to(const std::string& folder, const std::string& path) {
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
    return {};
  return path.substr(folder.size() + 1);
}

// Spread line indexes: the first, the last and evenly between.
std::vector<int> spread(int count, int wanted) {
  std::vector<int> out;
  if (count <= 0) return out;
  const int n = std::min(count, wanted);
  for (int k = 0; k < n; ++k) {
    const int i = n == 1 ? 0 : static_cast<int>(int64_t{k} * (count - 1) / (n - 1));
    if (out.empty() || out.back() != i) out.push_back(i);
  }
  return out;
}

// The first `units` index units of a normalised text.
std::u16string leading_units(std::u16string_view text, int units) {
  size_t end = 0;
  int seen = 0;
  for_each_unit(text, [&](size_t begin, size_t length) {
    if (seen++ < units) end = begin + length;
  });
  return std::u16string(text.substr(0, end));
}

// Whether two catalogues' titles name the same text: alike once their
// parenthesised notes are gone, or one holding the other (a catalogue may
// put the text's number before its title).
bool same_title(std::u16string_view a, std::u16string_view b) {
  const std::u16string x = remove_parenthesised(a), y = remove_parenthesised(b);
  if (x.empty() || y.empty()) return x == y;
  return x.find(y) != std::u16string::npos || y.find(x) != std::u16string::npos;
}

enum class SpotCheck { kAgrees, kDisagrees, kUnusable };

// Whether a spread of lines checked against another file says the two
// were not built together. Files of another build miss nearly every line;
// a folder made elsewhere may keep a title or an author otherwise here and
// there, which is no reason to refuse it: two misses, and more than a
// quarter of the lines checked, are needed.
bool disagree(int missed, int checked) { return missed >= 2 && missed * 4 > checked; }

// Whether the index pair of `catalogue` with `suffix` finds each line of a
// spread by a phrase taken from that line (key_of gives it, "" to skip the
// line). An index that cannot be searched is reported elsewhere.
SpotCheck index_finds_its_lines(const DirBase& catalogue, const std::string& suffix,
                                const std::function<std::u16string(const TLine&)>& key_of, int& failed_line) {
  const std::string words = index_word_file(catalogue.path(), suffix);
  const std::string postings = index_posting_file(catalogue.path(), suffix);
  int checked = 0, missed = 0;
  for (int i : spread(catalogue.line_count(), 16)) {
    const std::u16string key = key_of(*catalogue.line(i));
    if (key.empty()) continue;
    const SearchHits hits = OpenIndexes::shared().search(words, postings, key);
    if (hits.status != IndexStatus::Ok) return SpotCheck::kUnusable;
    bool found = false;
    hits.for_each([&](uint32_t id, uint32_t) { found |= id == static_cast<uint32_t>(i); });
    ++checked;
    if (!found && missed++ == 0) failed_line = i;
  }
  return disagree(missed, checked) ? SpotCheck::kDisagrees : SpotCheck::kAgrees;
}

}  // namespace

std::string FolderAgreement::file_problem(const std::string& path) const {
  if (!manifest_trusted) return {};
  const std::string relative = relative_to(data_folder, path);
  if (relative.empty()) return {};
  const std::optional<FileStamp> now = stamp_file(path);
  if (!now) return {};  // missing or unreadable: the reader says so
  const ManifestEntry* entry = manifest.find(relative);
  if (entry && entry->stamp && *entry->stamp == *now) return {};
  return not_built_with(path, "目錄", "");
}

const std::string& FolderAgreement::refusal(const std::string& index_suffix) const {
  return index_suffix.empty() ? full_text_refusal : index_suffix == "Title" ? title_refusal : author_refusal;
}

namespace {
void refuse(std::string& refusal, const std::string& why) {
  if (refusal.empty()) refusal = why;
}
}  // namespace

FolderAgreement check_by_manifest(const std::string& corpus_catalogue_path) {
  FolderAgreement a;
  a.data_folder = folder_of(corpus_catalogue_path);
  std::string why;
  a.manifest_read = read_folder_manifest(a.data_folder, a.manifest, &why);
  const std::string manifest_path = in_folder(a.data_folder, kFolderManifestName);
  if (a.manifest_read == ManifestRead::kDamaged) {
    a.problems.push_back({manifest_path, std::string(kFolderManifestName) + " 已損壞（" + why + "）：改按檔案格式檢查"});
  }
  if (a.manifest_read != ManifestRead::kRead) return a;

  std::vector<DataProblem> mismatched;
  FolderAgreement refusals;
  int present = 0;
  for (const MainFile& f : main_files(corpus_catalogue_path)) {
    const std::optional<FileStamp> now = stamp_file(f.path);
    if (!now) continue;  // missing or unreadable: its reader says so
    ++present;
    const ManifestEntry* entry = a.manifest.find(relative_to(a.data_folder, f.path));
    if (entry && entry->stamp && *entry->stamp == *now) continue;
    const std::string why = not_built_with(f.path, f.partner, f.consequence);
    mismatched.push_back({f.path, why});
    if (f.full_text) refuse(refusals.full_text_refusal, why);
    if (f.title) refuse(refusals.title_refusal, why);
    if (f.author) refuse(refusals.author_refusal, why);
    if (f.authors_lists) refuse(refusals.authors_foreign, why);
  }
  // A manifest that matches none of the files is the one that does not
  // belong (copied from another folder): the files are then held to what
  // their formats allow, as in a folder without one.
  if (present > 0 && mismatched.size() == static_cast<size_t>(present)) {
    a.problems.push_back({manifest_path, std::string(kFolderManifestName) +
                                             " 與資料夾中的檔案不是同一次建立的：改按檔案格式檢查"});
    return a;
  }
  a.manifest_trusted = true;
  a.problems.insert(a.problems.end(), mismatched.begin(), mismatched.end());
  a.full_text_refusal = refusals.full_text_refusal;
  a.title_refusal = refusals.title_refusal;
  a.author_refusal = refusals.author_refusal;
  a.authors_foreign = refusals.authors_foreign;
  return a;
}

void check_corpus_by_formats(const DirBase& corpus, FolderAgreement& a) {
  // The title index finds each line of a spread by the first two units of
  // its title (as the index was made from it): another catalogue's lines
  // have other titles.
  const int title_column = corpus.title_column();
  if (title_column >= 0 && a.title_refusal.empty()) {
    int line = -1;
    const SpotCheck check = index_finds_its_lines(
        corpus, "Title",
        [&](const TLine& l) { return leading_units(normalise_query(remove_parenthesised(l.value_or_empty(title_column))), 2); },
        line);
    if (check == SpotCheck::kDisagrees) {
      const std::string why = name_of(corpus.path()) + " 與索引不是同一次建立的：第 " + std::to_string(line) +
                              " 行的標題不在標題索引中；全文與標題檢索不可用";
      a.problems.push_back({corpus.path(), why});
      refuse(a.full_text_refusal, why);
      refuse(a.title_refusal, why);
    }
  }
}

void check_authors_by_formats(const DirBase& corpus, const DirBase& author_catalogue, FolderAgreement& a) {
  const DirBase* authors = &author_catalogue;
  const int title_column = corpus.title_column();
  // The author catalogue's column 2 names a corpus line, of its own title.
  const int author_title = authors->title_column();
  // A reference past the corpus's lines is impossible in a sound pair and
  // refuses at once; titles that differ are counted.
  int checked = 0, differing = 0;
  bool impossible = false;
  std::string wrong;
  for (int i : spread(authors->line_count(), 64)) {
    const TLine& entry = *authors->line(i);
    const long long target = decimal_value(entry.value_or_empty(2));
    ++checked;
    if (target < 0 || target >= corpus.line_count()) {
      wrong = "第 " + std::to_string(i) + " 行指向目錄第 " + std::to_string(target) + " 行，目錄只有 " +
              std::to_string(corpus.line_count()) + " 行";
      impossible = true;
      break;
    }
    if (author_title >= 0 && title_column >= 0 &&
        !same_title(entry.value_or_empty(author_title),
                    corpus.line(static_cast<int>(target))->value_or_empty(title_column)) &&
        differing++ == 0)
      wrong = "第 " + std::to_string(i) + " 行的經名與目錄第 " + std::to_string(target) + " 行的不同";
  }
  if (impossible || disagree(differing, checked)) {
    const std::string why = name_of(authors->path()) + " 與 " + name_of(corpus.path()) + " 不是同一次建立的：" + wrong +
                            "；著者檢索、經名-著者表與著者表不可用";
    a.problems.push_back({authors->path(), why});
    refuse(a.authors_foreign, why);
    refuse(a.author_refusal, why);
    return;
  }
  // The author index finds each line of a spread by its first author.
  AuthorRules rules;
  rules.author_column = authors->author_column();
  rules.author_mode = authors->author_mode() == kAbAuthor ? kAbAuthor : kDefaultAuthor;
  rules.years_mode = authors->years_mode() == kMulYears ? kMulYears : kSimpleYears;
  if (rules.author_column < 0) return;
  int line = -1;
  const SpotCheck check = index_finds_its_lines(
      *authors, "Author",
      [&](const TLine& l) {
        const std::vector<AuthorPair> pairs = parse_authors(l, rules);
        return pairs.empty() ? std::u16string() : leading_units(normalise_query(pairs.front().author), 1);
      },
      line);
  if (check == SpotCheck::kDisagrees) {
    const std::string why = name_of(authors->path()) + " 與索引不是同一次建立的：第 " + std::to_string(line) +
                            " 行的著者不在著者索引中；著者檢索不可用";
    a.problems.push_back({authors->path(), why});
    refuse(a.author_refusal, why);
  }
}

void check_by_formats(const DirBase& corpus, const DirBase* authors, FolderAgreement& a) {
  check_corpus_by_formats(corpus, a);
  if (authors) check_authors_by_formats(corpus, *authors, a);
}

FolderAgreement check_built_together(DirBase& corpus, DirBase* authors) {
  FolderAgreement a = check_by_manifest(corpus.path());
  if (!a.manifest_trusted) check_by_formats(corpus, authors, a);
  if (!a.full_text_refusal.empty()) corpus.refuse_index("");
  if (!a.title_refusal.empty()) corpus.refuse_index("Title");
  if (!a.author_refusal.empty() && authors) authors->refuse_index("Author");
  return a;
}

}  // namespace corvel

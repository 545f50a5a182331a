// The damage sweep: every data file of a data folder damaged in turn (cut at
// many offsets, bytes flipped, count fields set to 0 / 1 / 0x7FFFFFFF /
// 0xFFFFFFFF, swapped for another data file, replaced by a FIFO, a folder,
// a dangling link or nothing), and what the program then answers compared
// with the sound folder's answer. The catalogues are also cut short in place
// while they are open, as a window holds them.
//
//   damage_sweep [--no-folder-check] DATA_FOLDER [OTHER_FOLDER]
//
// With OTHER_FOLDER (another build's data folder: the full folder beside the
// sample subset), each of its main files in turn takes the place of this
// folder's, with this folder's manifest and without one: the mixes of files
// of two builds.
//
// Works on a copy of DATA_FOLDER (the sample subset is the intended one).
// Every answer goes through the data folder's check as start-up runs it
// (built_together.h): a file named there counts as refused. With
// --no-folder-check the answers are taken as if there were none.
// Each case ends in one of three outcomes, counted per file kind and damage:
//   refused  the reader reported the file as unusable (open failed, index
//            status not Ok, book refused, cache rebuilt);
//   sound    the answer is the sound folder's;
//   silent   a different answer with no error: the failure a user cannot see.
// Prints the counts and the silent cases (the first few of each kind).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "corpus/data_folder/built_together.h"
#include "corpus/data_folder/folder_manifest.h"
#include "corpus/texts/book_text.h"
#include "scans/catalogue_editions.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/index/open_indexes.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/facets/text_size_cache.h"
#include "corpus/facets/text_sizes.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/results/concordance.h"
#include "corpus/similar/similar_search.h"
#include "corpus/catalogue/dir_base.h"
#include "text/search_alphabet.h"
#include "corpus/texts/text_store.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

namespace fs = std::filesystem;
using namespace corvel;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

enum class Kind {
  kCatalogue,
  kAuthorCatalogue,
  kBook,
  kStore,
  kWords,
  kPostings,
  kCache,
  kPairs,
  kSearchableStore,
  kSearchableStoreForSimilar,
  kSizeCache,
  kEditionSettings,
  kManifest,
};

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::kCatalogue: return "catalogue .sdc";
    case Kind::kAuthorCatalogue: return "author catalogue .sdd";
    case Kind::kBook: return "book text .sdt";
    case Kind::kStore: return "text store .sdt";
    case Kind::kWords: return "index words .wdx";
    case Kind::kPostings: return "index postings .ndx";
    case Kind::kCache: return "author cache .ide";
    case Kind::kPairs: return "pair file .pdx";
    case Kind::kSearchableStore: return "searchable-text store .stx";
    case Kind::kSearchableStoreForSimilar: return "searchable-text store .stx, similar search";
    case Kind::kSizeCache: return "text-size cache .tsz";
    case Kind::kEditionSettings: return "scanned-edition settings .sds";
    case Kind::kManifest: return "manifest .corvel-mkdata";
  }
  return "?";
}

struct Target {
  fs::path path;
  Kind kind;
  std::string suffix;  // index: "", "Title", "Author"
};

// What the program answers from the files of one kind: a string that two
// runs compare, and whether a reader refused.
struct Answer {
  bool refused = false;
  std::string text;
};

class Sweep {
 public:
  explicit Sweep(fs::path data) : data_(std::move(data)) {
    catalogue_ = (data_ / "Veltar.sdc").string();
    authors_ = author_catalogue_file(catalogue_);
    fs::create_directories(data_ / "base");
    write_cache();
  }

  // The author cache of the sound catalogue. A case that damaged the author
  // catalogue leaves a cache stamped for the damaged one behind.
  void write_cache() {
    DDir warm;
    if (warm.open(authors_)) warm.load_or_build();
  }

  Answer answer(const Target& t) {
    Answer a;
    switch (t.kind) {
      case Kind::kCatalogue: {
        DDir d, authors;
        if (!d.open(catalogue_)) return refused();
        const bool with_authors = authors.open(authors_);
        a.refused |= names(folder_check(d, with_authors ? &authors : nullptr), t.path);
        a.text = counts(d);
        for (const char16_t* term : {u"明月", u"春風"}) a.text += search(d, term, full_text_search, a);
        a.text += search(d, u"秋興", title_search, a);
        break;
      }
      case Kind::kAuthorCatalogue: {
        DDir d, corpus;
        if (!d.open(authors_)) return refused();
        d.load_or_build();
        if (corpus.open(catalogue_)) {
          const FolderAgreement check = folder_check(corpus, &d);
          // An author catalogue of another build lists nothing in the window.
          a.refused |= names(check, t.path) || !check.authors_foreign.empty();
        }
        a.text = counts(d) + authors(d);
        a.text += search(d, u"李白", author_search, a);
        break;
      }
      case Kind::kCache: {
        DDir d;
        if (!d.open(authors_)) return refused();
        // The cache must be newer than the catalogue to be read at all.
        std::error_code ec;
        const auto catalogue_time = fs::last_write_time(authors_, ec);
        if (!ec) fs::last_write_time(t.path, catalogue_time + std::chrono::seconds(5), ec);
        if (d.load_or_build() != AuthorTableOrigin::kLoadedFromCache) a.refused = true;
        a.text = authors(d);
        break;
      }
      case Kind::kBook: {
        BookText b;
        if (!b.open_file(t.path.string())) return refused();
        // A book file of another build is not shown (the window's book check).
        if (!manifest_check().file_problem(t.path.string()).empty()) return refused();
        for (int i = 0; i < b.block_count(); ++i) a.text += to_utf8(b.block_name(i)) + "=" + to_utf8(b.block(i)) + "|";
        break;
      }
      case Kind::kStore: {
        TextStore s;
        if (!s.open_store(t.path.string())) return refused();
        if (names(manifest_check(), t.path)) return refused();
        for (int i = 0; i < s.text_count(); ++i) {
          const auto text = s.text(i);
          a.text += text ? to_utf8(*text) + "|" : "-|";
        }
        break;
      }
      case Kind::kWords:
      case Kind::kPostings: {
        DDir corpus, authors;
        const bool author = t.suffix == "Author";
        if (!corpus.open(catalogue_) || (author && !authors.open(authors_))) return refused();
        a.refused |= names(folder_check(corpus, author ? &authors : nullptr), t.path);
        DDir& d = author ? authors : corpus;
        const auto run = t.suffix == "" ? full_text_search : t.suffix == "Title" ? title_search : author_search;
        const std::vector<const char16_t*> terms =
            t.suffix == "" ? std::vector<const char16_t*>{u"明月", u"春風", u"一"}
            : author       ? std::vector<const char16_t*>{u"李白", u"杜甫"}
                           : std::vector<const char16_t*>{u"秋興", u"詩"};
        for (const char16_t* term : terms) a.text += search(d, term, run, a);
        break;
      }
      case Kind::kPairs: {
        // The pair file only speeds up: whatever its damage, no search may
        // be refused or answer otherwise. The kept index is dropped, so that
        // its first phrase opens the pair file afresh.
        OpenIndexes::shared().clear();
        DDir d;
        if (!d.open(catalogue_)) return refused();
        for (const char16_t* term : {u"明月", u"人不知", u"禹偁", u"春風", u"不知何處", u"白日依山盡", u"之茶何",
                                     u"床前明月光疑是地上霜", u"天下"})
          a.text += search(d, term, full_text_search, a);
        break;
      }
      case Kind::kSearchableStore:
        a = store_answer(false);
        break;
      case Kind::kSearchableStoreForSimilar:
        a = store_answer(true);
        break;
      case Kind::kSizeCache: {
        // The sizes as the rates read them where there is no store: from
        // the cache when it checks, else walked from the posting file.
        DDir d;
        if (!d.open(catalogue_)) return refused();
        std::string why;
        const std::optional<TextSizes> sizes =
            load_text_sizes(index_word_file(catalogue_, ""), index_posting_file(catalogue_, ""),
                            static_cast<uint32_t>(d.line_count()), &why, false);
        if (!sizes) return refused();
        a.text = std::to_string(sizes->total) + ":";
        for (const uint32_t n : sizes->of_text) a.text += std::to_string(n) + ",";
        break;
      }
      case Kind::kEditionSettings: {
        // What the settings give: each edition's folder and the scan file
        // and page of a spread of lines. Settings that cannot be read are
        // named at start-up and the defaults stand in.
        DDir d;
        if (!d.open(catalogue_)) return refused();
        CatalogueEditions editions(d);
        std::string error;
        if (!editions.load_settings(&error)) return refused();
        editions.walk_folders(false);
        for (const EditionInfo& e : editions.editions()) a.text += to_utf8(e.folder) + "|";
        for (int line : {0, d.line_count() / 3, d.line_count() / 2, d.line_count() - 1}) {
          for (int edition = 0; edition < 3; ++edition) {
            const PageLookup page = editions.edition_page(line, edition);
            a.text += (page.ok ? page.file + "#" + page.page : std::string("-")) + ";";
          }
        }
        break;
      }
      case Kind::kManifest:
        a = folder_answer(&t.path);
        break;
    }
    return a;
  }

  // What the window answers from the whole folder: both catalogues' counts,
  // the author table it shows, a search of each kind, all after the
  // folder's check. Refused when a search is refused or the check names
  // `named` (when given) or sets the author catalogue aside.
  Answer folder_answer(const fs::path* named = nullptr) {
    Answer a;
    DDir corpus, authors;
    if (!corpus.open(catalogue_)) return refused();
    const bool with_authors = authors.open(authors_);
    if (with_authors) authors.load_or_build();
    const FolderAgreement check = folder_check(corpus, with_authors ? &authors : nullptr);
    if (named && names(check, *named)) a.refused = true;
    if (!check.authors_foreign.empty()) a.refused = true;
    a.text = counts(corpus) + counts(authors) + authors_of(authors);
    for (const char16_t* term : {u"明月", u"春風"}) a.text += search(corpus, term, full_text_search, a);
    a.text += search(corpus, u"秋興", title_search, a);
    if (with_authors) a.text += search(authors, u"李白", author_search, a);
    return a;
  }

  // What the searchable-text store speeds up: the body hits of the hits in
  // context and the texts' sizes the rates divide by, which read around a
  // damaged store and are never refused; or (similar) what it makes
  // possible, the similar search (相似檢索), which needs a sound store and
  // refuses without one.
  Answer store_answer(bool similar_search) {
    Answer a;
    DDir d;
    if (!d.open(catalogue_)) return refused();
    const std::string words = index_word_file(catalogue_, ""), postings = index_posting_file(catalogue_, "");
    TextIndex index;
    if (index.open(words, postings) != IndexStatus::Ok) return refused();
    SearchableTextStore store;
    const bool have_store = open_searchable_text_store(store, index, postings) == SearchableTextStore::OpenResult::kOk;
    if (similar_search) return similar_answer(index, have_store ? &store : nullptr);
    for (const char16_t* term : {u"明月", u"春風", u"天下"}) {
      const std::u16string normalised = normalise_query(term);
      CatalogueSearchResult result;
      if (full_text_search(d, normalised, result, nullptr) != IndexStatus::Ok) return refused();
      Concordance body(d, result.lines, normalised, 0, HitSelection::kBodyOnly, have_store ? &store : nullptr);
      a.text += std::to_string(body.row_count()) + ":";
      for (size_t r = 0; r < body.row_count(); ++r)
        a.text += std::to_string(body.line_of_row(r)->index()) + "." + std::to_string(body.hit_of_row(r)) + ",";
      a.text += ";";
    }
    std::string why;
    const std::optional<TextSizes> sizes = load_text_sizes(words, postings, static_cast<uint32_t>(d.line_count()), &why);
    if (!sizes) return refused();
    a.text += std::to_string(sizes->total) + ":";
    for (const uint32_t n : sizes->of_text) a.text += std::to_string(n) + ",";
    a.text += ";";
    return a;
  }

  static Answer similar_answer(TextIndex& index, const SearchableTextStore* store) {
    if (!store) return refused();
    SimilarSearch similar(index, *store);
    const SimilarAnswer found = similar.run(normalise_query(u"床前明月光疑是地上霜"), MatchRule{1, false});
    if (found.status != SimilarStatus::kOk) return refused();
    Answer a;
    for (const SimilarMatch& m : found.matches)
      a.text += std::to_string(m.text) + "@" + std::to_string(m.window.start) + "+" + std::to_string(m.window.length) +
                "/" + std::to_string(m.differences.size()) + ",";
    return a;
  }

  const std::string& catalogue() const { return catalogue_; }

  // The data folder's check as start-up runs it, or (--no-folder-check,
  // to see what it buys on the same files) nothing found.
  FolderAgreement folder_check(DDir& corpus, DDir* authors) const {
    return folder_check_ ? check_built_together(corpus, authors) : FolderAgreement();
  }
  FolderAgreement manifest_check() const { return folder_check_ ? check_by_manifest(catalogue_) : FolderAgreement(); }
  void set_folder_check(bool on) { folder_check_ = on; }

 private:
  // Whether the folder's check names this file.
  static bool names(const FolderAgreement& check, const fs::path& file) {
    for (const DataProblem& p : check.problems)
      if (fs::path(p.file) == file) return true;
    return false;
  }
  static std::string authors_of(const DDir& d) { return authors(d); }
  static Answer refused() {
    Answer a;
    a.refused = true;
    return a;
  }
  static std::string counts(const DDir& d) {
    return std::to_string(d.part_count()) + "/" + std::to_string(d.book_count()) + "/" +
           std::to_string(d.line_count()) + ";";
  }
  static std::string authors(const DDir& d) {
    std::string s;
    for (const DynastyEntry& dynasty : d.author_table().dynasties) {
      s += to_utf8(dynasty.name) + ":" + std::to_string(dynasty.authors.size()) + ",";
      for (const AuthorEntry& author : dynasty.authors) s += std::to_string(author.lines.size()) + ".";
    }
    return s;
  }
  template <typename Run>
  static std::string search(DDir& d, const char16_t* term, Run run, Answer& a) {
    CatalogueSearchResult result;
    const IndexStatus status = run(d, normalise_query(term), result, nullptr);
    if (status != IndexStatus::Ok) {
      a.refused = true;
      return "!";
    }
    std::string s = std::to_string(result.text_count) + "," + std::to_string(result.hit_count) + ":";
    for (const TLine* line : result.lines) s += std::to_string(line->index()) + ".";
    return s + ";";
  }

  fs::path data_;
  std::string catalogue_, authors_;
  bool folder_check_ = true;
};

// Every value of every line and what finding each book's first lines by
// number gives: all a window reads of a catalogue it holds.
std::string every_value(const DDir& d) {
  std::string s;
  for (int i = 0; i < d.line_count(); ++i) {
    const TLine& line = *d.line(i);
    for (int k = 0; k < line.value_count(); ++k) s += to_utf8(line.value(k)) + "|";
  }
  for (int b = 0; b < d.book_count(); ++b) {
    for (int n = 1; n <= 3; ++n) {
      const TLine* found = d.find_line_by_number(b, n);
      s += std::to_string(found ? found->index() : -1) + ",";
    }
  }
  return s;
}

struct Tally {
  int cases = 0, refused = 0, sound = 0, silent = 0;
  std::vector<std::string> silent_cases;
};

void on_alarm(int) {
  static const char message[] = "damage_sweep: a case hung for 20 s (a reader blocked)\n";
  (void)!::write(2, message, sizeof message - 1);
  std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  bool folder_check = true;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-folder-check") folder_check = false;
    else folders.push_back(argv[i]);
  }
  if (folders.empty() || folders.size() > 2 || !fs::is_regular_file(fs::path(folders[0]) / "Veltar.sdc") ||
      (folders.size() == 2 && !fs::is_regular_file(fs::path(folders[1]) / "Veltar.sdc"))) {
    std::fprintf(stderr, "usage: damage_sweep [--no-folder-check] DATA_FOLDER [OTHER_FOLDER] (each with Veltar.sdc)\n");
    return 2;
  }
  const fs::path other = folders.size() == 2 ? fs::path(folders[1]) : fs::path();
  const auto started = std::chrono::steady_clock::now();
  const fs::path data = fs::temp_directory_path() / ("corvel-damage-" + std::to_string(::getpid()));
  fs::remove_all(data);
  fs::copy(folders[0], data, fs::copy_options::recursive);
  // The side files kept in the cache folder (text sizes, stores and pair
  // files built elsewhere) are the sweep's own: none of the user's stands
  // in for a damaged file, and none is left behind.
  const fs::path cache = data.string() + "-cache";
  fs::remove_all(cache);
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  std::signal(SIGALRM, on_alarm);
  Sweep sweep(data);
  sweep.set_folder_check(folder_check);

  std::vector<Target> targets = {{data / "Veltar.sdc", Kind::kCatalogue, ""},
                                 {data / "VeltarAuthor.sdd", Kind::kAuthorCatalogue, ""},
                                 {data / "base" / "VeltarAuthor.ide", Kind::kCache, ""},
                                 {data / "Veltar.sdt", Kind::kStore, ""},
                                 {data / "VeltarTO.sdt", Kind::kStore, ""}};
  for (const char* suffix : {"", "Title"}) {
    targets.push_back({index_word_file((data / "Veltar.sdc").string(), suffix), Kind::kWords, suffix});
    targets.push_back({index_posting_file((data / "Veltar.sdc").string(), suffix), Kind::kPostings, suffix});
  }
  targets.push_back({data / "index" / "Veltar.pdx", Kind::kPairs, ""});
  const fs::path store = searchable_text_store_beside(index_posting_file((data / "Veltar.sdc").string(), ""));
  if (fs::exists(store)) {
    targets.push_back({store, Kind::kSearchableStore, ""});
    targets.push_back({store, Kind::kSearchableStoreForSimilar, ""});
  }
  // The text sizes' cache, in the sweep's own cache folder: made by a first
  // read without the store.
  {
    const std::string words = index_word_file((data / "Veltar.sdc").string(), "");
    const std::string postings = index_posting_file((data / "Veltar.sdc").string(), "");
    TextIndex index;
    DDir d;
    std::optional<uint64_t> fingerprint;
    if (index.open(words, postings) == IndexStatus::Ok) fingerprint = index_fingerprint(index);
    if (fingerprint && d.open((data / "Veltar.sdc").string()) &&
        load_text_sizes(words, postings, static_cast<uint32_t>(d.line_count()), nullptr, false)) {
      const fs::path sizes = text_size_cache_path(postings, *fingerprint);
      if (fs::exists(sizes)) targets.push_back({sizes, Kind::kSizeCache, ""});
    }
  }
  if (fs::exists(data / "base" / "Veltar.sds")) targets.push_back({data / "base" / "Veltar.sds", Kind::kEditionSettings, ""});
  if (fs::exists(data / kFolderManifestName)) targets.push_back({data / kFolderManifestName, Kind::kManifest, ""});
  targets.push_back({index_word_file((data / "VeltarAuthor.sdd").string(), "Author"), Kind::kWords, "Author"});
  targets.push_back({index_posting_file((data / "VeltarAuthor.sdd").string(), "Author"), Kind::kPostings, "Author"});
  // Books: the five smallest and the largest, enough for every shape of table.
  std::vector<fs::path> books;
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".sdt" && name != "Veltar.sdt" && name != "VeltarTO.sdt") books.push_back(e.path());
  }
  std::sort(books.begin(), books.end(), [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });
  for (size_t i = 0; i < books.size(); ++i) {
    if (i < 5 || i + 1 == books.size()) targets.push_back({books[i], Kind::kBook, ""});
  }

  std::map<std::string, Tally> tallies;  // by "kind / damage"
  for (const Target& t : targets) {
    sweep.write_cache();
    const Answer sound = sweep.answer(t);
    if (sound.refused) {
      std::fprintf(stderr, "damage_sweep: the sound %s is refused: %s\n", kind_name(t.kind), t.path.c_str());
      return 1;
    }
    const Bytes original = read_all(t.path);
    auto run_case = [&](const std::string& damage, const std::string& detail, const std::function<void()>& apply) {
      apply();
      ::alarm(20);
      const Answer got = sweep.answer(t);
      ::alarm(0);
      std::error_code ec;
      fs::remove_all(t.path, ec);
      write_all(t.path, original);
      Tally& tally = tallies[std::string(kind_name(t.kind)) + " / " + damage];
      ++tally.cases;
      if (got.refused) {
        ++tally.refused;
      } else if (got.text == sound.text) {
        ++tally.sound;
      } else {
        ++tally.silent;
        if (tally.silent_cases.size() < 4) tally.silent_cases.push_back(t.path.filename().string() + " " + detail);
      }
    };
    auto with_bytes = [&](const Bytes& b) { return [&t, b] { write_all(t.path, b); }; };

    // Cut: every offset of a small file, otherwise 96 spread offsets and the last 16.
    std::vector<size_t> cuts;
    if (original.size() <= 4096) {
      for (size_t n = 0; n < original.size(); ++n) cuts.push_back(n);
    } else {
      for (size_t k = 0; k < 96; ++k) cuts.push_back(original.size() * k / 96);
      for (size_t k = 1; k <= 16; ++k) cuts.push_back(original.size() - k);
    }
    for (size_t n : cuts) run_case("cut", "at " + std::to_string(n), with_bytes(Bytes(original.begin(), original.begin() + static_cast<long>(n))));
    // Flips: the first 32 bytes and 64 spread ones, every bit of the byte.
    std::vector<size_t> flips;
    for (size_t k = 0; k < 32 && k < original.size(); ++k) flips.push_back(k);
    for (size_t k = 0; k < 64; ++k) flips.push_back(original.size() * k / 64);
    for (size_t at : flips) {
      Bytes b = original;
      b[at] ^= 0xFF;
      run_case("byte flipped", "at " + std::to_string(at), with_bytes(b));
    }
    // Counts: each aligned u32 of the first 64 bytes and 16 spread ones.
    std::vector<size_t> fields;
    for (size_t at = 0; at + 4 <= original.size() && at < 64; at += 2) fields.push_back(at);
    for (size_t k = 0; k < 16; ++k) fields.push_back((original.size() * k / 16) & ~size_t{1});
    for (size_t at : fields) {
      if (at + 4 > original.size()) continue;
      for (uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Bytes b = original;
        for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
        if (b == original) continue;
        char detail[64];
        std::snprintf(detail, sizeof detail, "u32 at %zu = 0x%X", at, v);
        run_case("count set", detail, with_bytes(b));
      }
    }
    // Swapped for each other data file.
    std::vector<fs::path> swapped_with;  // a file two targets share is swapped in once
    for (const Target& other : targets) {
      if (other.path == t.path || std::find(swapped_with.begin(), swapped_with.end(), other.path) != swapped_with.end())
        continue;
      swapped_with.push_back(other.path);
      run_case("swapped", "with " + other.path.filename().string(), with_bytes(read_all(other.path)));
    }
    // Not a file.
    run_case("not a file", "missing", [&] { fs::remove(t.path); });
    run_case("not a file", "FIFO", [&] {
      fs::remove(t.path);
      ::mkfifo(t.path.c_str(), 0600);
    });
    run_case("not a file", "folder", [&] {
      fs::remove(t.path);
      fs::create_directory(t.path);
    });
    run_case("not a file", "dangling link", [&] {
      fs::remove(t.path);
      fs::create_symlink(t.path.string() + ".nowhere", t.path);
    });
    run_case("not a file", "empty", with_bytes({}));
  }

  // The catalogues cut short in place while they are open, as the window
  // holds them: every line's values and every book's lookups are read past
  // the cut (unguarded, the first read there would end the sweep with
  // SIGBUS). A cut the catalogue notices counts as refused.
  for (const Kind kind : {Kind::kCatalogue, Kind::kAuthorCatalogue}) {
    const fs::path file = kind == Kind::kCatalogue ? data / "Veltar.sdc" : data / "VeltarAuthor.sdd";
    const Bytes original = read_all(file);
    Tally& tally = tallies[std::string(kind_name(kind)) + " / cut in place, open"];
    for (int eighths = 0; eighths < 8; ++eighths) {
      DDir d;
      if (!d.open(file.string())) return 1;
      const std::string before = every_value(d);
      ::alarm(20);
      if (::truncate(file.c_str(), static_cast<off_t>(original.size() * static_cast<size_t>(eighths) / 8)) != 0) return 1;
      const std::string after = every_value(d);
      ::alarm(0);
      ++tally.cases;
      if (d.file_changed()) {
        ++tally.refused;
      } else if (after == before) {
        ++tally.sound;
      } else {
        ++tally.silent;
        tally.silent_cases.push_back(file.filename().string() + " cut to " + std::to_string(eighths) + "/8");
      }
      write_all(file, original);
    }
  }

  // Files of another build in this folder's place, one kind at a time,
  // with this folder's manifest and without one (a folder made elsewhere).
  if (!other.empty()) {
    sweep.write_cache();
    const Answer sound = sweep.folder_answer();
    const Bytes manifest = read_all(data / kFolderManifestName);
    std::string shared_book;
    for (const auto& e : fs::directory_iterator(data)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() == ".sdt" && name != "Veltar.sdt" && name != "VeltarTO.sdt" && fs::exists(other / name)) {
        shared_book = name;
        break;
      }
    }
    const std::vector<std::vector<std::string>> mixes = {
        {"Veltar.sdc"},          {"VeltarAuthor.sdd"},       {"Veltar.sdt"},
        {"VeltarTO.sdt"},        {"index/Veltar.wdx", "index/Veltar.ndx"},
        {"index/Veltar.ndx"},    {"index/VeltarTitle.wdx", "index/VeltarTitle.ndx"},
        {"index/VeltarAuthorAuthor.wdx", "index/VeltarAuthorAuthor.ndx"},
        {"Veltar.sdc", "VeltarAuthor.sdd"},
        {kFolderManifestName},   {shared_book}};
    for (const bool with_manifest : {true, false}) {
      for (const std::vector<std::string>& mix : mixes) {
        if (mix.front().empty() || (!with_manifest && mix.front() == kFolderManifestName)) continue;
        std::vector<std::pair<fs::path, Bytes>> saved;
        for (const std::string& name : mix) {
          saved.emplace_back(data / name, read_all(data / name));
          fs::copy_file(other / name, data / name, fs::copy_options::overwrite_existing);
        }
        std::error_code ec;
        fs::remove(data / "base" / "VeltarAuthor.ide", ec);
        if (!with_manifest) fs::remove(data / kFolderManifestName, ec);
        ::alarm(60);
        const fs::path named = data / mix.front();
        Answer got = sweep.folder_answer(&named);
        if (mix.front() == shared_book) {
          // The book as the window opens it: refused when it is of another build.
          BookText b;
          if (!sweep.manifest_check().file_problem(named.string()).empty() || !b.open_file(named.string())) {
            got.refused = true;
          } else {
            for (int i = 0; i < b.block_count(); ++i) got.text += to_utf8(b.block(i)) + "|";
          }
        }
        ::alarm(0);
        for (const auto& [path, bytes] : saved) write_all(path, bytes);
        Answer want = sound;
        if (mix.front() == shared_book) {
          // The sound answer is the folder's own book.
          BookText sound_book;
          if (sound_book.open_file(named.string()))
            for (int i = 0; i < sound_book.block_count(); ++i) want.text += to_utf8(sound_book.block(i)) + "|";
        }
        write_all(data / kFolderManifestName, manifest);
        sweep.write_cache();
        Tally& tally = tallies[std::string("mix, ") + (with_manifest ? "with" : "without") + " manifest / another build's file"];
        ++tally.cases;
        std::string what;
        for (const std::string& name : mix) what += (what.empty() ? "" : " + ") + name;
        if (got.refused) {
          ++tally.refused;
        } else if (got.text == want.text) {
          ++tally.sound;
        } else {
          ++tally.silent;
          tally.silent_cases.push_back(what);
        }
      }
    }
  }

  Tally total;
  std::printf("%-56s %7s %8s %7s %7s\n", "file / damage", "cases", "refused", "sound", "silent");
  for (const auto& [name, tally] : tallies) {
    std::printf("%-56s %7d %8d %7d %7d\n", name.c_str(), tally.cases, tally.refused, tally.sound, tally.silent);
    total.cases += tally.cases;
    total.refused += tally.refused;
    total.sound += tally.sound;
    total.silent += tally.silent;
  }
  std::printf("%-56s %7d %8d %7d %7d\n", "all", total.cases, total.refused, total.sound, total.silent);
  std::printf("\nsilent cases (up to four of each; a mix lists every one):\n");
  for (const auto& [name, tally] : tallies) {
    for (const std::string& c : tally.silent_cases) std::printf("  %s: %s\n", name.c_str(), c.c_str());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("\n%zu files, %.1f s\n", targets.size(), seconds);
  fs::remove_all(data);
  fs::remove_all(cache);
  return 0;
}

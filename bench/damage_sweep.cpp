// The damage sweep: every data file of a data folder damaged in turn (cut at
// many offsets, bytes flipped, count fields set to 0 / 1 / 0x7FFFFFFF /
// 0xFFFFFFFF, swapped for another data file, replaced by a FIFO, a folder,
// a dangling link or nothing), and what the program then answers compared
// with the sound folder's answer.
//
//   damage_sweep DATA_FOLDER
//
// Works on a copy of DATA_FOLDER (the sample subset is the intended one).
// Each case ends in one of three outcomes, counted per file kind and damage:
//   refused  the reader reported the file as unusable (open failed, index
//            status not Ok, book refused, cache rebuilt);
//   sound    the answer is the sound folder's;
//   silent   a different answer with no error: the failure a user cannot see.
// Prints the counts and the silent cases (the first few of each kind).
#include <sys/stat.h>
#include <unistd.h>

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

#include "corpus/texts/book_text.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/index/open_indexes.h"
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

enum class Kind { kCatalogue, kAuthorCatalogue, kBook, kStore, kWords, kPostings, kCache, kPairs };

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
        DDir d;
        if (!d.open(catalogue_)) return refused();
        a.text = counts(d);
        for (const char16_t* term : {u"明月", u"春風"}) a.text += search(d, term, full_text_search, a);
        a.text += search(d, u"秋興", title_search, a);
        break;
      }
      case Kind::kAuthorCatalogue: {
        DDir d;
        if (!d.open(authors_)) return refused();
        d.load_or_build();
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
        for (int i = 0; i < b.block_count(); ++i) a.text += to_utf8(b.block_name(i)) + "=" + to_utf8(b.block(i)) + "|";
        break;
      }
      case Kind::kStore: {
        TextStore s;
        if (!s.open_store(t.path.string())) return refused();
        for (int i = 0; i < s.text_count(); ++i) {
          const auto text = s.text(i);
          a.text += text ? to_utf8(*text) + "|" : "-|";
        }
        break;
      }
      case Kind::kWords:
      case Kind::kPostings: {
        DDir d;
        const bool author = t.suffix == "Author";
        if (!d.open(author ? authors_ : catalogue_)) return refused();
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
        // be refused or answer otherwise. The kept index is dropped, as the
        // pair file is opened with the index.
        OpenIndexes::shared().clear();
        DDir d;
        if (!d.open(catalogue_)) return refused();
        for (const char16_t* term : {u"明月", u"人不知", u"禹偁", u"春風", u"不知何處", u"白日依山盡", u"之茶何",
                                     u"床前明月光疑是地上霜", u"天下"})
          a.text += search(d, term, full_text_search, a);
        break;
      }
    }
    return a;
  }

 private:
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
};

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
  if (argc != 2 || !fs::is_regular_file(fs::path(argv[1]) / "Veltar.sdc")) {
    std::fprintf(stderr, "usage: damage_sweep DATA_FOLDER (with Veltar.sdc)\n");
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  const fs::path data = fs::temp_directory_path() / ("corvel-damage-" + std::to_string(::getpid()));
  fs::remove_all(data);
  fs::copy(argv[1], data, fs::copy_options::recursive);
  std::signal(SIGALRM, on_alarm);
  Sweep sweep(data);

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
    for (const Target& other : targets) {
      if (other.path == t.path) continue;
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

  Tally total;
  std::printf("%-46s %7s %8s %7s %7s\n", "file / damage", "cases", "refused", "sound", "silent");
  for (const auto& [name, tally] : tallies) {
    std::printf("%-46s %7d %8d %7d %7d\n", name.c_str(), tally.cases, tally.refused, tally.sound, tally.silent);
    total.cases += tally.cases;
    total.refused += tally.refused;
    total.sound += tally.sound;
    total.silent += tally.silent;
  }
  std::printf("%-46s %7d %8d %7d %7d\n", "all", total.cases, total.refused, total.sound, total.silent);
  std::printf("\nsilent cases (up to four of each):\n");
  for (const auto& [name, tally] : tallies) {
    for (const std::string& c : tally.silent_cases) std::printf("  %s: %s\n", name.c_str(), c.c_str());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("\n%zu files, %.1f s\n", targets.size(), seconds);
  fs::remove_all(data);
  return 0;
}

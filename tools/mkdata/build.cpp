#include "tools/mkdata/build.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "text/utf16.h"
#include "tools/mkdata/data_writer.h"
#include "tools/mkdata/markup.h"
#include "index_writer.h"

namespace corvel::mkdata {
namespace fs = std::filesystem;

namespace {

// Columns of the corpus catalogue.
enum CorpusColumn { kCode = 0, kAuthor = 1, kBlock = 2, kTitle = 3, kNumber = 4, kPage = 5, kScan = 6 };

std::u16string u16(const std::string& s) { return from_utf8(s); }

std::u16string catalogue_code(size_t number) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "C%06zu", number);
  return u16(buf);
}

// The store's offsets are u32: refuse a store that would not fit.
void write_store(const std::string& path, const std::vector<std::u16string>& texts) {
  uint64_t bytes = 8 + 4 * uint64_t(texts.size());
  for (const auto& t : texts) bytes += 2 * uint64_t(t.size());
  if (bytes > 0xFFFFFFFFull) throw WriteError(path + ": the text store would pass 4 GiB");
  std::string error;
  write_or_throw(writers::write_text_store(path, texts, &error), error);
}

class Assembler {
 public:
  Assembler(const BuildOptions& options, Progress& progress, PrintedBooks* printed)
      : options_(options), progress_(progress), printed_(printed) {}

  BuildFigures run(const Corpus& corpus);

 private:
  uint32_t add_part(const Part& p);
  uint32_t add_book(const Book& b);
  uint32_t add_line(const CatLine& l, uint32_t book, PageCursor& cursor,
                    std::vector<writers::BlockRecord>& blocks);
  void count_books(const Part& p);
  void write_author_catalogue(const Corpus& corpus);
  void write_scan_references();
  void write_font();

  const BuildOptions& options_;
  Progress& progress_;
  PrintedBooks* printed_;
  // Per book: its printed pages and, for the scans, its printed lines.
  std::vector<int> book_pages_;
  std::vector<std::vector<PrintedLine>> book_lines_;
  writers::CatalogueRecord cat_;
  // Per text number: the stored block (Veltar.sdt) and its searchable form,
  // the full-text index's source (VeltarTO.sdt).
  std::vector<std::u16string> stored_, searchable_;
  std::vector<std::u16string> full_sources_;         // per line
  std::set<char32_t> supplementary_;
  size_t books_total_ = 0, books_done_ = 0;
  BuildFigures fig_;
  // For the author catalogue: top-level collection of each corpus line.
  std::vector<uint32_t> collection_of_line_;
  uint32_t current_collection_ = 0;
};

void Assembler::count_books(const Part& p) {
  books_total_ += p.books.size();
  for (const Part& c : p.parts) count_books(c);
}

uint32_t Assembler::add_part(const Part& p) {
  const uint32_t index = uint32_t(cat_.parts.size());
  cat_.parts.push_back(writers::PartRecord{{}, p.name});
  for (const Part& c : p.parts) {
    if (index == 0) current_collection_ = uint32_t(&c - p.parts.data());
    const uint32_t ci = add_part(c);
    cat_.parts[index].children.push_back({2, ci});
  }
  for (const Book& b : p.books) {
    const uint32_t bi = add_book(b);
    cat_.parts[index].children.push_back({1, bi});
  }
  return index;
}

uint32_t Assembler::add_book(const Book& b) {
  const uint32_t index = uint32_t(cat_.books.size());
  writers::BookRecord rec;
  rec.name = b.name;
  rec.heading_count = b.leading_heading ? 1 : 0;
  rec.book_number = int32_t(index + 1);
  rec.entries.clear();
  for (const VolumeEntry& e : b.entries) rec.entries.push_back(writers::EntryRecord{e.name, e.note, false, false, 0, {}});
  if (rec.entries.empty()) rec.entries.push_back(writers::EntryRecord{});
  cat_.books.push_back(std::move(rec));

  book_pages_.push_back(0);
  book_lines_.emplace_back();
  PageCursor cursor;
  writers::BookTextRecord text;
  text.file_name = b.name;
  std::vector<writers::BlockRecord>& blocks = text.blocks;
  for (const CatLine& l : b.lines) {
    const uint32_t li = add_line(l, index, cursor, blocks);
    cat_.books[index].children.push_back({0, li});
  }
  if (cursor.page() > 9999) throw WriteError("book " + to_utf8(b.name) + " runs past page 9999");
  if (b.name.empty() || b.name.find_first_of(u"/\\") != std::u16string::npos)
    throw WriteError("book name \"" + to_utf8(b.name) + "\" cannot name a file");
  std::string error;
  write_or_throw(writers::write_book_text(options_.out + "/" + to_utf8(b.name) + ".sdt", text, &error), error);
  progress_.tick(++books_done_);
  return index;
}

uint32_t Assembler::add_line(const CatLine& l, uint32_t book, PageCursor& cursor,
                             std::vector<writers::BlockRecord>& blocks) {
  const uint32_t index = uint32_t(cat_.lines.size());
  const size_t number = index + 1;
  writers::LineRecord rec;
  rec.name = l.title;
  rec.heading = l.heading;
  rec.book_index = int32_t(book);
  rec.values.assign(7, {});
  rec.values[kCode] = catalogue_code(number) + l.title;
  rec.values[kTitle] = l.title;
  rec.values[kNumber] = u16(std::to_string(number));
  full_sources_.emplace_back();
  collection_of_line_.push_back(current_collection_);
  if (l.has_text) {
    Markup m = render_text(l.text, cursor, supplementary_);
    for (const Paragraph& p : l.text.paragraphs) fig_.variants += p.variants.size();
    rec.values[kAuthor] = l.text.author_field;
    rec.values[kBlock] = u16(std::to_string(blocks.size() + 1));
    rec.values[kPage] = m.first_line;
    if (!m.printed.empty()) {
      const int last_page = std::stoi(to_utf8(m.printed.back().id.substr(0, 4)));
      book_pages_[book] = std::max(book_pages_[book], last_page);
    }
    if (printed_) {
      auto& lines = book_lines_[book];
      lines.insert(lines.end(), std::make_move_iterator(m.printed.begin()), std::make_move_iterator(m.printed.end()));
    }
    rec.text_number = int32_t(stored_.size());
    blocks.push_back(writers::BlockRecord{catalogue_code(number), m.text});
    std::u16string source = full_text_source(m.text);
    full_sources_.back() = source;
    searchable_.push_back(std::move(source));
    stored_.push_back(std::move(m.text));
  }
  cat_.lines.push_back(std::move(rec));
  for (const CatLine& c : l.children) {
    const uint32_t ci = add_line(c, book, cursor, blocks);
    cat_.lines[index].children.push_back({0, ci});
  }
  // A heading without a text of its own shows its first child's page.
  if (!l.has_text && !l.children.empty())
    cat_.lines[index].values[kPage] = cat_.lines[cat_.lines[index].children[0].index].values[kPage];
  return index;
}

void Assembler::write_author_catalogue(const Corpus& corpus) {
  writers::CatalogueRecord a;
  a.title = a.name = u"著者目錄";
  a.kind = 0;  // generic: no texts, the trailer lists every line record
  a.years_mode = 0;  // the simple order: every dynasty tag the builder writes is in it
  a.columns = {u"經名", u"著者", u"目錄行"};
  a.title_column = 0;
  a.author_column = 1;
  a.parts.push_back(writers::PartRecord{{}, a.name});
  std::vector<int32_t> book_of_collection(corpus.root.parts.size(), -1);
  std::vector<std::u16string> fields, author_sources;
  for (size_t i = 0; i < cat_.lines.size(); ++i) {
    const writers::LineRecord& l = cat_.lines[i];
    if (l.values[kAuthor].empty()) continue;
    const uint32_t coll = collection_of_line_[i];
    if (book_of_collection[coll] < 0) {
      book_of_collection[coll] = int32_t(a.books.size());
      a.parts[0].children.push_back({1, uint32_t(a.books.size())});
      writers::BookRecord b;
      b.name = corpus.root.parts[coll].name;
      b.book_number = int32_t(a.books.size() + 1);
      a.books.push_back(std::move(b));
    }
    const uint32_t bi = uint32_t(book_of_collection[coll]);
    writers::LineRecord r;
    r.name = l.values[kTitle];
    r.values = {l.values[kTitle], l.values[kAuthor], u16(std::to_string(i))};
    r.book_index = int32_t(bi);
    a.books[bi].children.push_back({0, uint32_t(a.lines.size())});
    a.lines.push_back(std::move(r));
    fields.push_back(l.values[kAuthor]);
    std::vector<std::u16string> names;
    for (AuthorPair& p : authors_of(l.values[kAuthor])) names.push_back(std::move(p.author));
    author_sources.push_back(author_source(names));
  }
  a.authors = author_table_records(fields);
  fig_.author_lines = a.lines.size();
  std::string error;
  write_or_throw(writers::write_catalogue(options_.out + "/VeltarAuthor.sdd", a, &error), error);
  write_index(options_.out + "/index/VeltarAuthorAuthor.wdx", options_.out + "/index/VeltarAuthorAuthor.ndx",
              author_sources);
}

// Where each text is printed in the three editions, from its first line's
// page; and the second edition's volume list that names their volumes.
void Assembler::write_scan_references() {
  const std::vector<EditionLayout> layouts = lay_out_editions(book_pages_);
  for (writers::LineRecord& l : cat_.lines) {
    const std::u16string& first = l.values[kPage];
    if (l.text_number < 0 || first.size() < 4 || l.book_index < 0) continue;
    l.values[kScan] = scan_reference(layouts, l.book_index, std::stoi(to_utf8(first.substr(0, 4))));
  }
  const std::string list = volume_list_text(layouts[1].volume_count);
  std::string error;
  write_or_throw(writers::write_file_atomically(options_.out + "/" + "BrindleVeltar目錄.txt",
                                                writers::Bytes(list.begin(), list.end()), &error),
                 error);
  if (printed_) {
    printed_->pages = book_pages_;
    printed_->lines = std::move(book_lines_);
    printed_->layouts = layouts;
    printed_->names.clear();
    for (const writers::BookRecord& b : cat_.books) printed_->names.push_back(b.name);
  }
}

void Assembler::write_font() {
  const std::string list = options_.out + "/font/.codepoints";
  {
    std::ofstream f(list);
    for (char32_t c : supplementary_) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%X\n", unsigned(c));
      f << buf;
    }
    if (!f) throw WriteError("cannot write " + list);
  }
  const std::string out = options_.out + "/font/VTBZ.ttf";
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    std::vector<std::string> args = {"/usr/bin/python3", options_.font_script, list, out};
    for (const auto& s : options_.font_sources) args.push_back(s);
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string output;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) output.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  fs::remove(list);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the font step failed (" + options_.font_script + ")");
  fig_.glyphs_in_font = size_t(std::strtoul(output.c_str(), nullptr, 10));
}

BuildFigures Assembler::run(const Corpus& corpus) {
  fs::create_directories(options_.out + "/index");
  fs::create_directories(options_.out + "/base");
  fs::create_directories(options_.out + "/font");

  count_books(corpus.root);
  progress_.stage("books", books_total_);
  cat_.title = cat_.name = corpus.root.name;
  cat_.kind = 1;
  cat_.years_mode = 0;  // as the author catalogue
  cat_.columns = {u"經號", u"著者", u"塊號", u"經名", u"序號", u"行號", u"冊頁"};
  cat_.author_column = kAuthor;
  cat_.title_column = kTitle;
  // Showing part k of a book finds its line by number k + 1: the block number.
  cat_.number_column = kBlock;
  cat_.page_column = kPage;
  cat_.scan_column = kScan;
  add_part(corpus.root);
  write_scan_references();
  fig_.parts = cat_.parts.size();
  fig_.books = cat_.books.size();
  fig_.lines = cat_.lines.size();
  fig_.texts = stored_.size();
  progress_.finish(std::to_string(fig_.books) + " book files, " + std::to_string(fig_.texts) + " texts");

  progress_.stage("catalogue", 0);
  {
    std::vector<std::u16string> fields;
    for (const writers::LineRecord& l : cat_.lines) fields.push_back(l.values[kAuthor]);
    cat_.authors = author_table_records(fields);
  }
  std::string error;
  write_or_throw(writers::write_catalogue(options_.out + "/Veltar.sdc", cat_, &error), error);
  write_store(options_.out + "/Veltar.sdt", stored_);
  write_store(options_.out + "/VeltarTO.sdt", searchable_);
  write_author_catalogue(corpus);
  progress_.finish(std::to_string(fig_.lines) + " lines, " + std::to_string(fig_.author_lines) + " author lines");

  progress_.stage("indexes", 0);
  for (const std::u16string& s : full_sources_) {
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u'\\') {
        const size_t e = s.find(u'\\', i + 1);
        if (e == std::u16string::npos) break;
        i = e;
      } else if (!(s[i] >= 0xDC00 && s[i] < 0xE000)) {
        ++fig_.characters;
      }
    }
  }
  write_index(options_.out + "/index/Veltar.wdx", options_.out + "/index/Veltar.ndx", full_sources_);
  {
    std::vector<std::u16string> titles;
    for (const writers::LineRecord& l : cat_.lines) titles.push_back(title_source(l.values[kTitle]));
    write_index(options_.out + "/index/VeltarTitle.wdx", options_.out + "/index/VeltarTitle.ndx", titles);
  }
  progress_.finish(std::to_string(fig_.characters) + " characters indexed");

  progress_.stage("font", 0);
  fig_.supplementary = supplementary_.size();
  write_font();
  progress_.finish(std::to_string(fig_.glyphs_in_font) + " of " + std::to_string(fig_.supplementary) +
                   " supplementary characters");
  return fig_;
}

}  // namespace

BuildFigures build_data_folder(const Corpus& corpus, const BuildOptions& options, Progress& progress,
                               PrintedBooks* printed) {
  Assembler a(options, progress, printed);
  return a.run(corpus);
}

}  // namespace corvel::mkdata

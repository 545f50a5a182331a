#include "tools/mkdata/build.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <set>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <future>
#include <stdexcept>
#include <thread>

#include "corpus/base/run_tasks.h"
#include "corpus/texts/text_writers.h"
#include "text/utf16.h"
#include "tools/mkdata/catalogue_lines.h"
#include "tools/mkdata/data_writer.h"
#include "tools/mkdata/markup.h"
#include "tools/mkdata/worker_count.h"
#include "corpus/index/index_writer.h"
#include "corpus/index/searchable_text_store_build.h"

namespace corvel::mkdata {
namespace fs = std::filesystem;

namespace {

std::u16string u16(const std::string& s) { return from_utf8(s); }

// The searchable characters of a text: its units less the line markers'
// runs, a surrogate pair counted once.
size_t searchable_characters(const std::u16string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\\') {
      const size_t e = s.find(u'\\', i + 1);
      if (e == std::u16string::npos) break;
      i = e;
    } else if (!(s[i] >= 0xDC00 && s[i] < 0xE000)) {
      ++n;
    }
  }
  return n;
}

// The texts of a text store just written, read back one by one in
// ascending order (a seek only where a run of them breaks), given where
// each starts and the end.
class SearchableReader {
 public:
  SearchableReader(const std::string& path, const std::vector<uint32_t>& offsets)
      : file_(std::fopen(path.c_str(), "rb")), offsets_(offsets) {
    if (!file_) throw WriteError("cannot read " + path + " back");
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  ~SearchableReader() { std::fclose(file_); }
  SearchableReader(const SearchableReader&) = delete;
  SearchableReader& operator=(const SearchableReader&) = delete;

  std::u16string_view text(size_t t) {
    const uint32_t from = offsets_[t], to = offsets_[t + 1];
    if (from != at_ && std::fseek(file_, long(from), SEEK_SET) != 0) throw WriteError("cannot read a text back");
    bytes_.resize(to - from);
    if (std::fread(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) throw WriteError("cannot read a text back");
    at_ = to;
    text_.resize(bytes_.size() / 2);
    for (size_t i = 0; i < text_.size(); ++i) text_[i] = char16_t(bytes_[2 * i] | (bytes_[2 * i + 1] << 8));
    return text_;
  }

 private:
  std::FILE* file_;
  const std::vector<uint32_t>& offsets_;
  uint32_t at_ = 0;
  std::vector<unsigned char> bytes_;
  std::u16string text_;
};

class Assembler {
 public:
  Assembler(const BuildOptions& options, Progress& progress, PrintedBooks* printed)
      : options_(options), progress_(progress), printed_(printed) {}
  ~Assembler();
  Assembler(const Assembler&) = delete;
  Assembler& operator=(const Assembler&) = delete;

  BuildFigures run(Corpus& corpus);

 private:
  // One book's share of the rendering, made apart from the others and
  // gathered in catalogue order.
  struct BookWork {
    Book* book = nullptr;
    uint32_t book_index = 0, first_line = 0, first_text = 0, collection = 0;
    std::vector<writers::Child> children;
    std::vector<writers::LineRecord> lines;
    std::vector<int32_t> text_of_line;  // global text numbers
    std::vector<std::u16string> stored, searchable;
    std::set<char32_t> supplementary;
    size_t variants = 0;
    int pages = 0;                            // the last printed page
    std::vector<PrintedLine> printed_lines;  // kept only for the scans
  };
  uint32_t plan_part(Part& p, uint32_t& next_line, uint32_t& next_text);
  void render_books();
  void render_book(BookWork& work) const;
  void gather(BookWork& work);
  uint32_t add_line(BookWork& work, const CatLine& l, PageCursor& cursor,
                    std::vector<writers::BlockRecord>& blocks) const;
  void count_books(const Part& p);
  void write_catalogues();
  void write_author_catalogue(const Corpus& corpus);
  void write_scan_references();
  void write_searchable_text_store();
  void start_font();
  void finish_font();

  const BuildOptions& options_;
  Progress& progress_;
  PrintedBooks* printed_;
  // Per book: its printed pages and, for the scans, its printed lines.
  std::vector<int> book_pages_;
  std::vector<std::vector<PrintedLine>> book_lines_;
  // The corpus catalogue: its head, parts and books here, its lines apart.
  writers::CatalogueRecord cat_;
  CatalogueLines lines_;
  // The stored blocks (Veltar.sdt) and their searchable forms, the full-text
  // index's source (VeltarTO.sdt), by text number: written as the books are
  // gathered, so that no more than a few books' texts are held at once.
  std::unique_ptr<writers::TextStoreWriter> stored_store_, searchable_store_;
  // Where each searchable text starts in VeltarTO.sdt, and its end: the
  // full-text index reads its source back from there.
  std::vector<uint32_t> searchable_offsets_;
  uint32_t text_count_ = 0;
  // Per line: its text number, -1 for a line without a text. Line i is text
  // i of the full-text index, whose source is the line's searchable form.
  std::vector<int32_t> text_of_line_;
  std::set<char32_t> supplementary_;
  size_t books_total_ = 0;
  BuildFigures fig_;
  // For the author catalogue: top-level collection of each corpus line.
  std::vector<uint32_t> collection_of_line_;
  uint32_t current_collection_ = 0;
  std::vector<BookWork> works_;
  // The font step's process while it runs, and the pipe it prints on.
  std::string font_list_;
  std::string font_log_;  // the font step's standard error, shown only when it fails
  pid_t font_pid_ = -1;
  int font_output_fd_ = -1;
};

void Assembler::count_books(const Part& p) {
  books_total_ += p.books.size();
  for (const Part& c : p.parts) count_books(c);
}

namespace {

// Lines and texts of a subtree of catalogue lines, counted the way the
// rendering numbers them (a line, then its children).
void count_lines(const std::vector<CatLine>& lines, uint32_t& line_count, uint32_t& text_count) {
  for (const CatLine& l : lines) {
    ++line_count;
    if (l.has_text) ++text_count;
    count_lines(l.children, line_count, text_count);
  }
}

}  // namespace

// The catalogue's parts and books in their final order, with the line and
// text numbers each book starts at; the books' lines are rendered later, in
// parallel, into the slots numbered here.
uint32_t Assembler::plan_part(Part& p, uint32_t& next_line, uint32_t& next_text) {
  const uint32_t index = uint32_t(cat_.parts.size());
  cat_.parts.push_back(writers::PartRecord{{}, p.name});
  for (Part& c : p.parts) {
    if (index == 0) current_collection_ = uint32_t(&c - p.parts.data());
    const uint32_t ci = plan_part(c, next_line, next_text);
    cat_.parts[index].children.push_back({2, ci});
  }
  for (Book& b : p.books) {
    const uint32_t bi = uint32_t(cat_.books.size());
    writers::BookRecord rec;
    rec.name = b.name;
    rec.heading_count = b.leading_heading ? 1 : 0;
    rec.book_number = int32_t(bi + 1);
    rec.entries.clear();
    for (const VolumeEntry& e : b.entries)
      rec.entries.push_back(writers::EntryRecord{e.name, e.note, false, false, 0, {}});
    if (rec.entries.empty()) rec.entries.push_back(writers::EntryRecord{});
    cat_.books.push_back(std::move(rec));
    BookWork work;
    work.book = &b;
    work.book_index = bi;
    work.first_line = next_line;
    work.first_text = next_text;
    work.collection = current_collection_;
    if (b.read_lines) {
      next_line += b.planned_lines;
      next_text += b.planned_lines;
    } else {
      count_lines(b.lines, next_line, next_text);
    }
    works_.push_back(std::move(work));
    cat_.parts[index].children.push_back({1, bi});
  }
  return index;
}

// Renders one book: its catalogue lines, stored and searchable texts, and
// its book text file. Touches nothing shared but its own BookWork, so the
// books run on several threads at once.
void Assembler::render_book(BookWork& work) const {
  Book& b = *work.book;
  if (b.read_lines) {
    b.lines = b.read_lines();
    b.read_lines = nullptr;
    if (b.lines.size() != b.planned_lines)
      throw WriteError("book " + to_utf8(b.name) + " changed while the corpus was built");
  }
  PageCursor cursor;
  writers::BookTextRecord text;
  text.file_name = b.name;
  for (const CatLine& l : b.lines) {
    const uint32_t li = add_line(work, l, cursor, text.blocks);
    work.children.push_back({0, li});
  }
  if (cursor.page() > 9999) throw WriteError("book " + to_utf8(b.name) + " runs past page 9999");
  if (b.name.empty() || b.name.find_first_of(u"/\\") != std::u16string::npos)
    throw WriteError("book name \"" + to_utf8(b.name) + "\" cannot name a file");
  std::string error;
  write_or_throw(writers::write_book_text(options_.out + "/" + to_utf8(b.name) + ".sdt", text, &error), error);
  // Its texts now live in the records above: the model's copy goes, so the
  // corpus is held once rather than twice while the rest is written.
  std::vector<CatLine>().swap(b.lines);
}

uint32_t Assembler::add_line(BookWork& work, const CatLine& l, PageCursor& cursor,
                             std::vector<writers::BlockRecord>& blocks) const {
  const uint32_t index = work.first_line + uint32_t(work.lines.size());
  const size_t number = index + 1;
  writers::LineRecord rec;
  rec.name = l.title;
  rec.heading = l.heading;
  rec.book_index = int32_t(work.book_index);
  rec.values.assign(7, {});
  rec.values[kCode] = catalogue_code(number) + l.title;
  rec.values[kTitle] = l.title;
  rec.values[kNumber] = u16(std::to_string(number));
  work.text_of_line.push_back(-1);
  if (l.has_text) {
    Markup m = render_text(l.text, cursor, work.supplementary);
    for (const Paragraph& p : l.text.paragraphs) work.variants += p.variants.size();
    rec.values[kAuthor] = l.text.author_field;
    rec.values[kBlock] = u16(std::to_string(blocks.size() + 1));
    rec.values[kPage] = m.first_line;
    if (!m.printed.empty()) {
      const int last_page = std::stoi(to_utf8(m.printed.back().id.substr(0, 4)));
      work.pages = std::max(work.pages, last_page);
    }
    if (printed_) {
      work.printed_lines.insert(work.printed_lines.end(), std::make_move_iterator(m.printed.begin()),
                                std::make_move_iterator(m.printed.end()));
    }
    rec.text_number = int32_t(work.first_text + work.stored.size());
    blocks.push_back(writers::BlockRecord{catalogue_code(number), m.text});
    work.text_of_line.back() = rec.text_number;
    work.searchable.push_back(full_text_source(m.text));
    work.stored.push_back(std::move(m.text));
  }
  const size_t local = work.lines.size();
  work.lines.push_back(std::move(rec));
  for (const CatLine& c : l.children) {
    const uint32_t ci = add_line(work, c, cursor, blocks);
    work.lines[local].children.push_back({0, ci});
  }
  // A heading without a text of its own shows its first child's page.
  if (!l.has_text && !l.children.empty())
    work.lines[local].values[kPage] = work.lines[work.lines[local].children[0].index - work.first_line].values[kPage];
  return index;
}

// Every book rendered on the usable CPUs and gathered in catalogue order, so
// the output is the same whatever the number of threads. A book is gathered
// as soon as every book before it is, and no book is begun more than a few
// books ahead of the next to gather: what waits in between stays a few
// books' worth, whatever the size of the corpus.
void Assembler::render_books() {
  book_pages_.assign(cat_.books.size(), 0);
  book_lines_.assign(cat_.books.size(), {});
  // The progress line is written by this thread alone.
  const std::thread::id reporter = std::this_thread::get_id();
  const size_t workers = worker_count();
  const size_t window = 4 * workers;
  std::mutex lock;
  std::condition_variable moved;
  std::vector<char> rendered(works_.size(), 0);
  size_t next_to_gather = 0;
  bool failed = false;
  run_tasks(works_.size(), workers, [&](size_t k) {
    try {
      {
        std::unique_lock<std::mutex> hold(lock);
        moved.wait(hold, [&] { return failed || k < next_to_gather + window; });
        if (failed) return;
      }
      render_book(works_[k]);
      std::lock_guard<std::mutex> hold(lock);
      rendered[k] = 1;
      while (next_to_gather < works_.size() && rendered[next_to_gather]) gather(works_[next_to_gather++]);
      moved.notify_all();
      if (std::this_thread::get_id() == reporter) progress_.tick(next_to_gather);
    } catch (...) {
      {
        std::lock_guard<std::mutex> hold(lock);
        failed = true;
      }
      moved.notify_all();
      throw;
    }
  });
  std::vector<BookWork>().swap(works_);
  std::string error;
  write_or_throw(stored_store_->finish(&error), error);
  write_or_throw(searchable_store_->finish(&error), error);
  stored_store_.reset();
  searchable_store_.reset();
  // The threads freed the model's texts into arenas of their own, which the
  // writes that follow (on this thread and the index's) would not reuse.
  malloc_trim(0);
}

// One rendered book into the catalogue and the stores; its work is freed.
void Assembler::gather(BookWork& work) {
  cat_.books[work.book_index].children = std::move(work.children);
  book_pages_[work.book_index] = work.pages;
  if (printed_) book_lines_[work.book_index] = std::move(work.printed_lines);
  for (const writers::LineRecord& l : work.lines) lines_.add(l);
  for (int32_t t : work.text_of_line) text_of_line_.push_back(t);
  collection_of_line_.insert(collection_of_line_.end(), work.text_of_line.size(), work.collection);
  for (const std::u16string& t : work.stored)
    if (!stored_store_->add(t)) throw WriteError(options_.out + "/Veltar.sdt: the text store would pass 4 GiB");
  for (const std::u16string& t : work.searchable) {
    if (!searchable_store_->add(t)) throw WriteError(options_.out + "/VeltarTO.sdt: the text store would pass 4 GiB");
    searchable_offsets_.push_back(searchable_offsets_.back() + uint32_t(2 * t.size()));
    fig_.characters += searchable_characters(t);
  }
  supplementary_.insert(work.supplementary.begin(), work.supplementary.end());
  fig_.variants += work.variants;
  work = BookWork{};
}

void Assembler::write_catalogues() {
  cat_.authors =
      author_table_records(lines_.size(), [&](size_t i) -> std::u16string_view { return lines_.author(i); });
  std::string error;
  write_or_throw(writers::write_catalogue(options_.out + "/Veltar.sdc", cat_, lines_.size(),
                                          [&](size_t i) { return lines_.record(i); }, &error),
                 error);
  // Each title's source made when the index reads it, not held for all.
  write_index_with_readers(options_.out + "/index/VeltarTitle.wdx", options_.out + "/index/VeltarTitle.ndx",
                           lines_.size(), [&] {
                             auto source = std::make_shared<std::u16string>();
                             return SourceOf([this, source](size_t i) -> std::u16string_view {
                               *source = title_source(lines_.title(i));
                               return *source;
                             });
                           });
}

// Last of the catalogue writes: one line for every corpus line with an
// author, which it names by number; the corpus lines are freed after it.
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
  // Per author line: its corpus line and its book.
  std::vector<std::pair<uint32_t, uint32_t>> author_lines;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_.author(i).empty()) continue;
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
    a.books[bi].children.push_back({0, uint32_t(author_lines.size())});
    author_lines.push_back({uint32_t(i), bi});
  }
  auto author_of = [&](size_t k) { return lines_.author(author_lines[k].first); };
  a.authors = author_table_records(author_lines.size(), author_of);
  fig_.author_lines = author_lines.size();
  std::string error;
  write_or_throw(writers::write_catalogue(options_.out + "/VeltarAuthor.sdd", a, author_lines.size(),
                                          [&](size_t k) {
                                            const size_t line = author_lines[k].first;
                                            writers::LineRecord r;
                                            r.name = std::u16string(lines_.title(line));
                                            r.values = {r.name, std::u16string(lines_.author(line)),
                                                        u16(std::to_string(line))};
                                            r.book_index = int32_t(author_lines[k].second);
                                            return r;
                                          },
                                          &error),
                 error);
  write_index_with_readers(
      options_.out + "/index/VeltarAuthorAuthor.wdx", options_.out + "/index/VeltarAuthorAuthor.ndx",
      author_lines.size(), [&] {
        auto source = std::make_shared<std::u16string>();
        return SourceOf([&author_of, source](size_t k) -> std::u16string_view {
          std::vector<std::u16string> names;
          for (AuthorPair& p : authors_of(std::u16string(author_of(k)))) names.push_back(std::move(p.author));
          *source = author_source(names);
          return *source;
        });
      });
  lines_.clear();
}

// Where each text is printed in the three editions, from its first line's
// page; and the second edition's volume list that names their volumes.
void Assembler::write_scan_references() {
  const std::vector<EditionLayout> layouts = lay_out_editions(book_pages_);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::u16string_view first = lines_.page(i);
    if (lines_.text_number(i) < 0 || first.size() < 4 || lines_.book_index(i) < 0) continue;
    lines_.set_scan(i, scan_reference(layouts, lines_.book_index(i), std::stoi(to_utf8(first.substr(0, 4)))));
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

// The font step only needs the supplementary characters, known once the
// books are rendered, and is the longest single step (a Python process): it
// runs beside the catalogue and index writes and is waited for at the end.
void Assembler::start_font() {
  font_list_ = options_.out + "/font/.codepoints";
  {
    std::ofstream f(font_list_);
    for (char32_t c : supplementary_) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%X\n", unsigned(c));
      f << buf;
    }
    if (!f) throw WriteError("cannot write " + font_list_);
  }
  const std::string out = options_.out + "/font/VTBZ.ttf";
  std::vector<std::string> args = {"/usr/bin/python3", options_.font_script, font_list_, out};
  for (const auto& s : options_.font_sources) args.push_back(s);
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = {"SOURCE_DATE_EPOCH=1700000000"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "SOURCE_DATE_EPOCH=", 18) != 0) env_strings.push_back(*e);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  // posix_spawn, not fork: the builder runs threads and holds a gigabyte by
  // then, and a forked copy of it would briefly count that gigabyte again.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // FontForge greets on standard error ("Program root: ..."); what the step
  // says is kept for a failure, when it tells why.
  font_log_ = options_.out + "/font/.make_font.log";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, font_log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("the font step could not start: " + std::string(std::strerror(spawned)));
  }
  close(fds[1]);
  font_pid_ = pid;
  font_output_fd_ = fds[0];
}

void Assembler::finish_font() {
  std::string output;
  char buf[256];
  for (ssize_t n; (n = read(font_output_fd_, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) output.append(buf, size_t(n));
  close(font_output_fd_);
  font_output_fd_ = -1;
  int status = 0;
  while (waitpid(font_pid_, &status, 0) < 0 && errno == EINTR) {
  }
  font_pid_ = -1;
  fs::remove(font_list_);
  std::string said;
  {
    std::ifstream log(font_log_);
    for (std::string line; std::getline(log, line);)
      if (line.rfind("Program root:", 0) != 0) said += "\n  " + line;
  }
  fs::remove(font_log_);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the font step failed (" + options_.font_script + ")" + said);
  fig_.glyphs_in_font = size_t(std::strtoul(output.c_str(), nullptr, 10));
}

Assembler::~Assembler() {
  // A build cut short by an error does not leave the font step running.
  if (font_pid_ > 0) {
    kill(font_pid_, SIGTERM);
    int status = 0;
    while (waitpid(font_pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (font_output_fd_ >= 0) close(font_output_fd_);
}

BuildFigures Assembler::run(Corpus& corpus) {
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
  uint32_t line_count = 0, text_count = 0;
  plan_part(corpus.root, line_count, text_count);
  lines_.reserve(line_count);
  text_of_line_.reserve(line_count);
  collection_of_line_.reserve(line_count);
  text_count_ = text_count;
  stored_store_ = std::make_unique<writers::TextStoreWriter>(options_.out + "/Veltar.sdt", text_count);
  searchable_store_ = std::make_unique<writers::TextStoreWriter>(options_.out + "/VeltarTO.sdt", text_count);
  searchable_offsets_.reserve(size_t(text_count) + 1);
  searchable_offsets_.push_back(4 + 4 * text_count + 4);
  render_books();
  write_scan_references();
  fig_.parts = cat_.parts.size();
  fig_.books = cat_.books.size();
  fig_.lines = lines_.size();
  fig_.texts = text_count_;
  progress_.finish(std::to_string(fig_.books) + " book files, " + std::to_string(fig_.texts) + " texts");
  fig_.supplementary = supplementary_.size();
  start_font();

  progress_.stage("catalogue", 0);
  // The full-text index is the largest single write and reads only the
  // searchable texts: it is built on a thread of its own while the
  // catalogues, the stores and the two small indexes are written here.
  // Its pair file follows on that thread, beside the author catalogue.
  std::promise<void> index_written;
  std::future<void> index_written_here = index_written.get_future();
  std::exception_ptr pair_file_error;
  std::thread full_text_index([&] {
    try {
      // Its source is read back from VeltarTO.sdt, each thread through a
      // reader of its own, rather than held since the books were rendered.
      const std::string store = options_.out + "/VeltarTO.sdt";
      write_index_with_readers(
          options_.out + "/index/Veltar.wdx", options_.out + "/index/Veltar.ndx", text_of_line_.size(), [&] {
            auto reader = std::make_shared<SearchableReader>(store, searchable_offsets_);
            return SourceOf([this, reader](size_t line) -> std::u16string_view {
              const int32_t text = text_of_line_[line];
              return text < 0 ? std::u16string_view() : reader->text(size_t(text));
            });
          });
    } catch (...) {
      index_written.set_exception(std::current_exception());
      return;
    }
    // The index writer's lists are freed by now, but into this thread's
    // arena, which keeps them: handed back, they make room for the pair
    // file's tables and the author catalogue's instead of counting twice
    // at the builder's peak.
    malloc_trim(0);
    index_written.set_value();
    try {
      write_pair_file_or_throw(options_.out + "/index/Veltar.wdx", options_.out + "/index/Veltar.ndx");
    } catch (...) {
      pair_file_error = std::current_exception();
    }
  });
  try {
    write_catalogues();
    // After the index, whose lists are then freed: the two are the largest
    // tables the builder makes, and the peak stays lower when they do not
    // meet. The pair file's tables are smaller, and meet the author
    // catalogue's.
    index_written_here.get();
    write_author_catalogue(corpus);
  } catch (...) {
    full_text_index.join();
    throw;
  }
  full_text_index.join();
  if (pair_file_error) std::rethrow_exception(pair_file_error);
  progress_.finish(std::to_string(fig_.lines) + " lines, " + std::to_string(fig_.author_lines) +
                   " author lines, " + std::to_string(fig_.characters) + " characters indexed");

  progress_.stage("texts", 0);
  write_searchable_text_store();

  progress_.stage("font", 0);
  finish_font();
  progress_.finish(std::to_string(fig_.glyphs_in_font) + " of " + std::to_string(fig_.supplementary) +
                   " supplementary characters");
  return fig_;
}

// Last of the index's files, from the folder as written: the store checks
// itself against the posting file before it is published.
void Assembler::write_searchable_text_store() {
  std::string error;
  StoreBuildReport report;
  if (!build_searchable_text_store(options_.out + "/Veltar.sdc", options_.out + "/index/Veltar.stx", &error, &report))
    throw WriteError("the searchable-text store: " + error);
  progress_.finish(std::to_string(report.units) + " units of " + std::to_string(report.texts) +
                   " texts checked against the posting file, " + std::to_string(report.bytes / 1048576) + " MiB");
}

}  // namespace

BuildFigures build_data_folder(Corpus corpus, const BuildOptions& options, Progress& progress,
                               PrintedBooks* printed) {
  Assembler a(options, progress, printed);
  return a.run(corpus);
}

}  // namespace corvel::mkdata

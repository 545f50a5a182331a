// corvel-cli show [--data DIR] --line L [--term TERM [--reading revised|base|either]]
//                [--format rtf|text|hits|pdf] [--out FILE] [--script stored|traditional|simplified]
//                [--variants both|base|revised]:
// what opening catalogue line L of DIR/Veltar.sdc puts on screen. With a
// term, the line is opened as a click in the full-text results opens it:
// the term normalised as the search bar does, its hits located and drawn;
// with --reading, as the results of a search in that reading of the variant
// sites open it, each hit saying which reading it is in.
// The script and the variant choice are the View menu's. --format pdf
// writes FILE as the window's 導出 PDF writes the part on screen, through
// the same code (render/pdf_export.h), in a program of its own
// (corvel-cli-pdf, cli/pdf_request.h).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <memory>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_out.h"
#include "cli/pdf_request.h"
#include "chars/script_converter.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/data_folder/built_together.h"
#include "corpus/catalogue/line_names.h"
#include "corpus/results/concordance.h"
#include "corpus/results/hit_context.h"
#include "corpus/results/reading_search.h"
#include "corpus/texts/book_text.h"
#include "render/reading_formatter.h"
#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "render/style_set.h"
#include "text/markup_formatter.h"
#include "text/search_alphabet.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel::cli {
namespace {

// The RTF document and, beside it, the text the reading pane shows: a
// picture that was loaded is one object character.
class TextAndRtfSink final : public RunSink {
 public:
  explicit TextAndRtfSink(TRtfDocument& doc) : rtf_(doc) {}
  void add_text(std::u16string_view text, int style) override {
    rtf_.add_text(text, style);
    text_ += text;
  }
  void add_colored_text(std::u16string_view text, int style, uint32_t fg, uint32_t bg) override {
    rtf_.add_colored_text(text, style, fg, bg);
    text_ += text;
  }
  bool add_picture(const std::string& path, int sx, int sy) override {
    if (!rtf_.add_picture(path, sx, sy)) return false;
    text_ += u'\uFFFC';
    return true;
  }
  const std::u16string& text() const { return text_; }

 private:
  RtfRunSink rtf_;
  std::u16string text_;
};

// Formats a part as the reading pane does, into RTF and the text shown.
class ShowView {
 public:
  // The fonts are those of a first start on a system whose code page is 936.
  ShowView(const std::string& data_folder, ScriptChoice script, VariantChoice variants) : script_(script) {
    formatter_.settings.data_folder = data_folder;
    formatter_.settings.variant_choice = variants;
    for (TRichEditFont* f : {&title_, &body_, &note_}) f->ChooseDefaultFace(936);
    BuildStyleSet(doc_, title_, body_, note_);
  }
  // The display position of each hit, as the pass gives them.
  std::vector<int32_t> render_part(const std::u16string& part_text, const std::u16string& picture_folder,
                                   const HitState& hits) {
    formatter_.notes().clear();
    formatter_.settings.picture_folder = picture_folder;
    doc_.ClearObjects();
    TextAndRtfSink sink(doc_);
    TitleNotingRunSink titled(sink);
    std::vector<int32_t> hit_positions = formatter_.format(part_text, titled, &hits, in_script(part_text, script_));
    titles_ = titled.titles();
    rtf_ = doc_.GetRtf();
    text_ = sink.text();
    return hit_positions;
  }

  const std::string& rtf() const { return rtf_; }
  const std::u16string& text() const { return text_; }
  const std::vector<TitleRange>& titles() const { return titles_; }

 private:
  ScriptChoice script_;
  MarkupFormatter formatter_;
  TRtfDocument doc_;
  TRichEditFont title_, body_, note_;
  std::string rtf_;
  std::u16string text_;
  std::vector<TitleRange> titles_;
};

// Runs the PDF writer with the request on its standard input; its standard
// error is read back (after the whole request was written: the writer
// reads it all first). Gives the writer's reason when it fails.
std::string run_pdf_writer(const std::string& writer, const std::string& request) {
  int in[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return "cannot start " + writer;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return "cannot start " + writer;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // A writer that ends early must not end this process with SIGPIPE; the
  // writer itself gets the default back.
  ::signal(SIGPIPE, SIG_IGN);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  char* const argv[] = {const_cast<char*>(writer.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, writer.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(in[0]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(err[0]);
    return "cannot start " + writer + ": " + std::strerror(spawned);
  }
  for (size_t at = 0; at < request.size();) {
    const ssize_t n = ::write(in[1], request.data() + at, request.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the writer ended: its status says why
    at += static_cast<size_t>(n);
  }
  ::close(in[1]);
  std::string said;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(err[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  while (!said.empty() && said.back() == '\n') said.pop_back();
  const size_t last_line = said.rfind('\n');
  const std::string reason = last_line == std::string::npos ? said : said.substr(last_line + 1);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    // Whatever Qt said on the way is passed on.
    if (!said.empty()) std::fprintf(stderr, "%s\n", said.c_str());
    return {};
  }
  if (last_line != std::string::npos) std::fprintf(stderr, "%s\n", said.substr(0, last_line).c_str());
  if (!reason.empty()) return reason;
  return WIFSIGNALED(status) ? writer + " ended by signal " + std::to_string(WTERMSIG(status))
                             : writer + " failed";
}

// The part as the window's export writes it, with the supplementary glyph
// font beside the data folder (font/VTBZ.ttf) as the window registers it.
void write_pdf(const ShowView& view, const std::string& data_folder, const std::string& out,
               const std::u16string& title) {
  const std::string writer = find_pdf_writer();
  if (writer.empty()) throw CommandError("corvel-cli-pdf, which writes the PDF, is not installed beside corvel-cli");
  PdfRequest request;
  request.out = out;
  request.glyph_font = folder_of(data_folder) + "/font/VTBZ.ttf";
  request.title = to_utf8(title);
  request.titles = view.titles();
  request.rtf = view.rtf();
  const std::string failed = run_pdf_writer(writer, encode_pdf_request(request));
  if (!failed.empty()) throw CommandError(failed);
}

struct ShowOptions {
  std::string folder;
  int line = -1;
  std::string term;
  std::string format = "text";
  std::string out;
  std::string script = "stored";
  std::string variants = "both";
  std::string reading = "revised";
};

int show(ShowOptions options) {
  const std::string folder = options.folder.empty() ? default_data_folder() : options.folder;
  const long line = options.line;
  const std::string& format = options.format;
  const std::u16string term = options.term.empty() ? std::u16string() : normalise_query(term_from_argument("--term", options.term));
  const std::string catalogue_path = in_folder(folder, "Veltar.sdc");
  DDir catalogue;
  if (!catalogue.open(catalogue_path)) throw CommandError("cannot read catalogue " + catalogue_path + ": " + catalogue.open_error());
  if (line >= catalogue.line_count()) {
    throw CommandError("line " + std::to_string(line) + " is not in the catalogue (it has " +
                       std::to_string(catalogue.line_count()) + " lines)");
  }

  ScriptChoice script = ScriptChoice::kStored;
  parse_script_choice(options.script, &script);  // the parser took only the three names
  const VariantChoice variants = options.variants == "base"      ? VariantChoice::kBaseOnly
                                 : options.variants == "revised" ? VariantChoice::kRevisedOnly
                                                                 : VariantChoice::kBoth;
  // Opening a line opens the part of the line that carries a part number (a
  // heading line stands for its first such child), as a click does; with a
  // term, as a click in the full-text results, its hits located.
  const LineText where = text_of_line(catalogue, static_cast<int>(line));
  const TBook* book = catalogue.book(where.book);
  BookText book_text;
  std::u16string part_text;
  if (book && book_text.open_book(folder_of(catalogue_path), book->name())) {
    // A book file of another build is not shown as this catalogue's text,
    // as the window shows none.
    const std::string problem = check_by_manifest(catalogue_path).file_problem(book_text.path());
    if (!problem.empty()) throw CommandError("line " + std::to_string(line) + ": " + problem);
    part_text = book_text.block(where.part);
  }
  if (part_text.empty()) throw CommandError("line " + std::to_string(line) + " opens no text");
  HitState located;
  located.term = term;
  located.active = !term.empty();
  SearchReading reading = SearchReading::kRevised;
  parse_search_reading(options.reading, &reading);  // the parser took only the three names
  located.search_reading = static_cast<uint8_t>(reading);
  if (located.active)
    located.hits = reading == SearchReading::kRevised ? locate_hits(part_text, term)
                                                      : locate_hits_in_reading(part_text, term, located.search_reading);
  ShowView view(folder, script, variants);
  const std::vector<int32_t> positions = view.render_part(part_text, book->name() + u"pic", located);
  for (size_t i = 0; i < located.hits.size(); ++i)
    located.hits[i].display_position = i < positions.size() ? positions[i] : -1;

  if (format == "pdf") {
    if (options.out.empty()) throw CommandError("--format pdf writes a file: give it with --out FILE");
    write_pdf(view, folder, options.out, plain_text_title(catalogue, *catalogue.line(where.line)));
  } else if (format == "rtf") {
    std::fwrite(view.rtf().data(), 1, view.rtf().size(), stdout);
  } else if (format == "text") {
    std::string out = to_utf8(view.text());
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!out.empty() && out.back() != '\n') std::fputc('\n', stdout);
  } else {
    nlohmann::ordered_json hits = nlohmann::ordered_json::array();
    for (const HitRecord& h : located.hits) {
      hits.push_back({{"offset", h.offset}, {"label", text(h.label)}, {"position", h.display_position}});
      if (reading != SearchReading::kRevised) hits.back()["reading"] = reading_name(h.reading);
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["book"] = where.book;
    out["part"] = where.part;
    out["target_line"] = where.line;
    out["hits"] = hits;
    print(out);
  }
  return 0;
}

}  // namespace

Run declare_show(CLI::App& command) {
  auto options = std::make_shared<ShowOptions>();
  add_data_option(command, options->folder);
  add_number_option(command, "--line", options->line, "a line index", 0, INT_MAX, "the catalogue line to open")->required();
  add_text_option(command, "--term", options->term, "TERM",
                  "open it as a full-text result of TERM, its hits drawn");
  CLI::Option* reading = add_choice_option(command, "--reading", options->reading, {"revised", "base", "either"},
                                           "locate the term's hits in that reading of the variant sites, as a search "
                                           "in it does (the revised one by default)");
  reading->needs(command.get_option("--term"));
  add_choice_option(command, "--format", options->format, {"rtf", "text", "hits", "pdf"},
                    "print the RTF, the text shown (the default) or the hits located, or write the PDF");
  add_text_option(command, "--out", options->out, "FILE", "where --format pdf writes the PDF");
  add_choice_option(command, "--script", options->script, {"stored", "traditional", "simplified"},
                    "show the characters as stored (the default), or in traditional or simplified form");
  add_choice_option(command, "--variants", options->variants, {"both", "base", "revised"},
                    "show variant readings as [base>revised] (the default), or one reading only");
  return [options] { return show(*options); };
}

}  // namespace corvel::cli

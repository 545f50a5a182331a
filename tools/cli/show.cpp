// corvel-cli show [--data DIR] --line L [--term TERM] [--format rtf|text|hits|pdf]
//                [--out FILE] [--script stored|traditional|simplified] [--variants both|base|revised]:
// what opening catalogue line L of DIR/Veltar.sdc puts on screen. With a
// term, the line is opened as a click in the full-text results opens it:
// the term normalised as the search bar does, its hits located and drawn.
// The script and the variant choice are the View menu's. --format pdf
// writes FILE as the window's 導出 PDF writes the part on screen, through
// the same code (render/pdf_export.h).
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QTextDocument>

#include <climits>
#include <memory>

#include <cstdio>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_out.h"
#include "chars/script_converter.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/data_folder/built_together.h"
#include "corpus/catalogue/line_names.h"
#include "corpus/results/concordance.h"
#include "corpus/texts/book_text.h"
#include "render/pdf_export.h"
#include "render/reading_formatter.h"
#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "render/style_set.h"
#include "text/file_bytes.h"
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

// The part as the window's export writes it: a Qt application of its own
// (offscreen when there is no display) for the fonts, with the
// supplementary glyph font beside the data folder (font/VTBZ.ttf) as the
// window registers it, the RTF loaded and set as the pane does it, then
// the PDF.
void write_pdf(const ShowView& view, const std::string& data_folder, const std::string& out,
               const std::u16string& title) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "corvel-cli";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  // Far above any glyph font; a larger file is not pulled into memory.
  constexpr uint64_t kMaxGlyphFontBytes = uint64_t{256} << 20;
  std::vector<uint8_t> glyphs;
  if (read_file_bytes(folder_of(data_folder) + "/font/VTBZ.ttf", glyphs, kMaxGlyphFontBytes)) {
    QFontDatabase::addApplicationFontFromData(
        QByteArray(reinterpret_cast<const char*>(glyphs.data()), static_cast<qsizetype>(glyphs.size())));
  }
  QTextDocument document;
  std::string error;
  if (!load_reading_document(view.rtf(), view.titles(), RtfLoadOptions{}, document, &error))
    throw CommandError("the part's RTF does not load: " + error);
  const QByteArray pdf = document_pdf(document, QString::fromStdU16String(title));
  if (pdf.isEmpty()) throw CommandError("cannot make the PDF");
  if (!write_file_atomically(out, std::span(reinterpret_cast<const uint8_t*>(pdf.constData()), size_t(pdf.size()))))
    throw CommandError("cannot write " + out);
}

struct ShowOptions {
  std::string folder;
  int line = -1;
  std::string term;
  std::string format = "text";
  std::string out;
  std::string script = "stored";
  std::string variants = "both";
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
  if (located.active) located.hits = locate_hits(part_text, term);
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

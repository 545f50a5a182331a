#include "tools/mkdata/scan_volumes.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "render/pdf_text_map.h"
#include "text/utf16.h"
#include "tools/mkdata/data_writer.h"
#include "tools/mkdata/edition_layout.h"

extern char** environ;

namespace corvel::mkdata {
namespace fs = std::filesystem;

namespace {

// ---- what a page shows ----

constexpr int kRegisters = 3;

struct PageContent {
  bool front_matter = false;
  int front_matter_page = 0;  // 1-based, for front matter
  int printed_page = 0;       // for printed pages
  std::u16string edition_name;
  int volume = 0;  // 0-based
  std::u16string book_name;
  std::vector<std::u16string> volume_books;     // for the contents page
  std::array<std::u16string, kRegisters * kLinesPerRegister> lines;  // by register and line
};

// The volumes written: edition 0's first, second and fourth (the third is
// absent), edition 1's first and second (the third is absent), edition 2's
// first and third (the second is absent).
constexpr int kScannedVolumes0[] = {0, 1, 3};
constexpr int kAbsent0 = 2;
constexpr int kScannedVolumes1[] = {0, 1};
constexpr int kAbsent1 = 2;
constexpr int kScannedVolumes2[] = {0, 2};
constexpr int kAbsent2 = 1;
constexpr const char* kEditionFolders[kSampleEditionCount] = {"中華Veltar", "BrindleVeltar", "Ashgrove版"};
constexpr const char16_t* kEditionNames[kSampleEditionCount] = {u"中華Veltar", u"Brindle", u"Ashgrove版"};

std::string volume_file_name(int edition, int volume) {
  const std::string n = std::to_string(volume + 1);
  if (edition == 0) return "第" + n + "册.pdf";
  // The second edition's volumes go by the codes of its volume list, after
  // their numbers, so that the folder lists them in volume order.
  if (edition == 1) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", volume + 1);
    return number + to_utf8(volume_code(volume)) + ".djvu";
  }
  return "卷1-18/卷" + n + ".djvu";  // a nested folder, as scans often come
}

// The printed pages of one volume, in order, with the lines of each.
std::vector<PageContent> volume_pages(const PrintedBooks& books, int edition, int volume) {
  const EditionLayout& layout = books.layouts[size_t(edition)];
  std::vector<PageContent> pages;
  const std::vector<int> members = layout.books_of_volume(volume);
  const int front = layout.front_matter(volume);
  for (int f = 1; f <= front; ++f) {
    PageContent p;
    p.front_matter = true;
    p.front_matter_page = f;
    p.edition_name = kEditionNames[edition];
    p.volume = volume;
    for (int b : members) p.volume_books.push_back(books.names[size_t(b)]);
    pages.push_back(std::move(p));
  }
  for (int b : members) {
    const size_t first = pages.size();
    for (int page = 1; page <= books.pages[size_t(b)]; ++page) {
      PageContent p;
      p.printed_page = layout.first_page_of_book[size_t(b)] + page - 1;
      p.edition_name = kEditionNames[edition];
      p.volume = volume;
      p.book_name = books.names[size_t(b)];
      pages.push_back(std::move(p));
    }
    for (const PrintedLine& line : books.lines[size_t(b)]) {
      // "0003a05": page, register, line.
      if (line.id.size() != 7) continue;
      const int page = std::stoi(to_utf8(line.id.substr(0, 4)));
      const int reg = line.id[4] - u'a';
      const int number = std::stoi(to_utf8(line.id.substr(5, 2)));
      if (page < 1 || page > books.pages[size_t(b)] || reg < 0 || reg >= kRegisters || number < 1 ||
          number > kLinesPerRegister)
        continue;
      pages[first + size_t(page - 1)].lines[size_t(reg * kLinesPerRegister + number - 1)] = line.text;
    }
  }
  return pages;
}

// ---- painting, in points on an A4 page ----

constexpr double kPageWidth = 595.28, kPageHeight = 841.89;
constexpr double kLeft = 50, kRight = 545.28, kTop = 66, kBottom = 775.89, kRegisterGap = 12;

struct Geometry {
  double register_height = (kBottom - kTop - 2 * kRegisterGap) / kRegisters;
  double cell = register_height / kCharsPerLine;
  double pitch = (kRight - kLeft) / kLinesPerRegister;
  double register_top(int r) const { return kTop + r * (register_height + kRegisterGap); }
  // Line 1 is the rightmost column: the page is read right to left.
  double column_left(int line) const { return kRight - line * pitch; }
};

// The face a printed page of the canon is set in; fontconfig falls back to
// another CJK face when it is missing.
QFont serif(double points) {
  QFont f(QStringLiteral("Noto Serif CJK TC"));
  f.setStyleHint(QFont::Serif);
  f.setPointSizeF(points);
  return f;
}

QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

// The characters of `text` one below the other from `top`, centred on x.
void draw_vertical(QPainter& p, const std::u16string& text, double center_x, double top, double step) {
  const QFontMetricsF metrics(p.font());
  double y = top;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
    const QString ch = QString::fromStdU16String(text.substr(i, n));
    i += n - 1;
    const double advance = metrics.horizontalAdvance(ch);
    p.drawText(QPointF(center_x - advance / 2, y + metrics.ascent() - (metrics.height() - step) / 2), ch);
    y += step;
  }
}

void paint_front_matter(QPainter& p, const PageContent& c) {
  const std::u16string volume_title = u"第" + chinese_numeral(c.volume + 1) + u"册";
  if (c.front_matter_page == 1) {
    p.fillRect(QRectF(kLeft, kTop + 80, kRight - kLeft, 260), QColor(200, 200, 200));
    p.setFont(serif(40));
    p.drawText(QRectF(kLeft, kTop + 110, kRight - kLeft, 80), Qt::AlignCenter, q(c.edition_name));
    p.setFont(serif(28));
    p.drawText(QRectF(kLeft, kTop + 220, kRight - kLeft, 60), Qt::AlignCenter, q(volume_title));
    return;
  }
  if (c.front_matter_page == 2) {
    p.setFont(serif(20));
    p.drawText(QRectF(kLeft, kTop, kRight - kLeft, 40), Qt::AlignCenter, QStringLiteral("目錄"));
    p.setFont(serif(11));
    double y = kTop + 60;
    for (const std::u16string& name : c.volume_books) {
      if (y > kBottom) break;
      p.drawText(QPointF(kLeft + 40, y), q(name));
      y += 18;
    }
    return;
  }
  if (c.front_matter_page == 3) {
    p.setFont(serif(20));
    p.drawText(QRectF(kLeft, kTop, kRight - kLeft, 40), Qt::AlignCenter, QStringLiteral("凡例"));
  }
}

void paint_printed_page(QPainter& p, const PageContent& c) {
  const Geometry g;
  p.setPen(QPen(Qt::black, 0.6));
  p.setFont(serif(9));
  p.drawText(QRectF(kLeft, 30, kRight - kLeft, 20), Qt::AlignCenter,
             q(c.edition_name + u"　第" + chinese_numeral(c.volume + 1) + u"册"));
  // The book's name runs down the left edge, as on the printed page.
  p.setFont(serif(8));
  draw_vertical(p, c.book_name.substr(0, 40), kLeft / 2, kTop, 10);
  p.setFont(serif(std::min(g.cell * 0.9, g.pitch * 0.8)));
  for (int r = 0; r < kRegisters; ++r) {
    const double top = g.register_top(r);
    p.drawRect(QRectF(kLeft, top - 2, kRight - kLeft, g.register_height + 4));
    for (int line = 1; line <= kLinesPerRegister; ++line) {
      const std::u16string& text = c.lines[size_t(r * kLinesPerRegister + line - 1)];
      if (!text.empty()) draw_vertical(p, text, g.column_left(line) + g.pitch / 2, top, g.cell);
    }
  }
  p.setFont(serif(9));
  for (int r = 0; r < kRegisters; ++r)
    p.drawText(QRectF(kRight + 4, g.register_top(r), 20, g.register_height), Qt::AlignCenter,
               QString(QChar(u'a' + r)));
  // The margin number: the printed page, as real text, in a Latin face whose
  // digits a text extractor reads as one word.
  QFont digits(QStringLiteral("DejaVu Serif"));
  digits.setStyleHint(QFont::Serif);
  digits.setPointSizeF(11);
  p.setFont(digits);
  p.drawText(QRectF(kLeft, kBottom + 20, kRight - kLeft, 24), Qt::AlignCenter, QString::number(c.printed_page));
}

void paint(QPainter& p, const PageContent& c) {
  if (c.front_matter) paint_front_matter(p, c);
  else paint_printed_page(p, c);
}

// ---- PDF ----

// Every ideograph the pages can be set with, for the text maps' repair
// (pdf_text_map.h): a radical sharing a glyph with one of them is named by
// it.
const QString& all_ideographs() {
  static const QString ideographs = [] {
    QString s;
    for (uint32_t c = 0x3400; c <= 0x9FFF; ++c)
      if (c < 0x4DC0 || c >= 0x4E00) s.append(QChar(char16_t(c)));
    return s;
  }();
  return ideographs;
}

// Qt stamps each PDF with the time and a random document id; the sample is
// the same on every run, so both are replaced by fixed text of the same
// length (the cross-reference offsets stay right), as are the radicals of
// the text maps.
void make_pdf_deterministic(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) throw WriteError("cannot read back " + path);
  QByteArray bytes = f.readAll();
  f.close();
  const auto blank = [&](const QRegularExpression& re, char fill) {
    for (auto it = re.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) {
      const auto m = it.next();
      for (int i = 0; i < m.capturedLength(1); ++i)
        if (QChar::fromLatin1(bytes[m.capturedStart(1) + i]).isLetterOrNumber()) bytes[m.capturedStart(1) + i] = fill;
    }
  };
  blank(QRegularExpression(QStringLiteral("/CreationDate \\(D:([^)]*)\\)")), '0');
  blank(QRegularExpression(QStringLiteral("/ModDate \\(D:([^)]*)\\)")), '0');
  blank(QRegularExpression(QStringLiteral("<xmp:\\w+Date>([^<]*)<")), '0');
  blank(QRegularExpression(QStringLiteral("uuid:([0-9a-fA-F-]+)")), '0');
  blank(QRegularExpression(QStringLiteral("/ID \\[\\s*<([0-9a-fA-F]+)>")), '0');
  blank(QRegularExpression(QStringLiteral("/ID \\[\\s*<[0-9a-fA-F]+>\\s*<([0-9a-fA-F]+)>")), '0');
  name_shared_glyphs_by_the_text(bytes, {serif(12)}, all_ideographs());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    throw WriteError("cannot write " + path);
}

void write_pdf(const std::vector<PageContent>& pages, const std::string& path, Progress& progress, size_t& done) {
  {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("corvel-mkdata"));
    QPainter painter;
    if (!painter.begin(&writer)) throw WriteError("cannot write " + path);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) writer.newPage();
      paint(painter, pages[i]);
      progress.tick(++done);
    }
    painter.end();
  }
  make_pdf_deterministic(path);
}

// ---- DjVu ----

constexpr int kDjvuDpi = 200;
constexpr int kParallelJobs = 4;

int run_tool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void wait_tool(int pid, const std::string& what) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw WriteError(what + " failed (the DjVu tools come with Debian's djvulibre-bin)");
}

// Runs the commands, a few at a time.
void run_all(const std::vector<std::vector<std::string>>& commands) {
  std::vector<std::pair<int, std::string>> running;
  for (const auto& c : commands) {
    if (running.size() == kParallelJobs) {
      wait_tool(running.front().first, running.front().second);
      running.erase(running.begin());
    }
    running.emplace_back(run_tool(c), c[0] + " " + c.back());
  }
  for (const auto& [pid, what] : running) wait_tool(pid, what);
}

std::string djvu_string(const std::u16string& s) {
  std::string out = "\"";
  for (char c : to_utf8(s)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The hidden text of a printed page: each column as a line, and the margin
// number as a word, in pixels from the bottom left.
std::string text_layer(const PageContent& c, int width, int height) {
  const double scale = kDjvuDpi / 72.0;
  const auto px = [&](double points) { return int(points * scale + 0.5); };
  const Geometry g;
  std::string out = "(page 0 0 " + std::to_string(width) + " " + std::to_string(height);
  for (int r = 0; r < kRegisters; ++r) {
    for (int line = 1; line <= kLinesPerRegister; ++line) {
      const std::u16string& text = c.lines[size_t(r * kLinesPerRegister + line - 1)];
      if (text.empty()) continue;
      const double top = g.register_top(r), bottom = top + g.cell * double(text.size());
      out += "\n (line " + std::to_string(px(g.column_left(line))) + " " + std::to_string(height - px(bottom)) + " " +
             std::to_string(px(g.column_left(line) + g.pitch)) + " " + std::to_string(height - px(top)) + " " +
             djvu_string(text) + ")";
    }
  }
  const std::string number = std::to_string(c.printed_page);
  out += "\n (word " + std::to_string(px(kPageWidth / 2 - 15)) + " " + std::to_string(height - px(kBottom + 44)) + " " +
         std::to_string(px(kPageWidth / 2 + 15)) + " " + std::to_string(height - px(kBottom + 20)) + " \"" + number +
         "\"))";
  return out;
}

void write_djvu(const std::vector<PageContent>& pages, const std::string& path, Progress& progress, size_t& done) {
  const fs::path work = fs::path(path).parent_path() / (".pages-" + fs::path(path).stem().string());
  fs::create_directories(work);
  const int width = int(kPageWidth / 72 * kDjvuDpi + 0.5), height = int(kPageHeight / 72 * kDjvuDpi + 0.5);
  std::vector<std::vector<std::string>> encode;
  std::vector<std::string> bundle = {"djvm", "-c", path};
  std::string script;
  for (size_t i = 0; i < pages.size(); ++i) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(kDjvuDpi / 72.0, kDjvuDpi / 72.0);
      paint(painter, pages[i]);
    }
    char name[32];
    std::snprintf(name, sizeof name, "p%04zu", i + 1);
    const std::string page_djvu = (work / (std::string(name) + ".djvu")).string();
    // The grey cover is a photograph-like page (IW44); text pages are bitonal (JB2).
    const bool cover = pages[i].front_matter && pages[i].front_matter_page == 1;
    const std::string image_path = (work / (std::string(name) + (cover ? ".pgm" : ".pbm"))).string();
    const QImage stored = cover ? image : image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (!stored.save(QString::fromStdString(image_path), cover ? "PGM" : "PBM"))
      throw WriteError("cannot write " + image_path);
    if (cover) encode.push_back({"c44", "-dpi", std::to_string(kDjvuDpi), image_path, page_djvu});
    else encode.push_back({"cjb2", "-dpi", std::to_string(kDjvuDpi), image_path, page_djvu});
    bundle.push_back(page_djvu);
    if (!pages[i].front_matter)
      script += "select " + std::to_string(i + 1) + "\nset-txt\n" + text_layer(pages[i], width, height) + "\n.\n";
    progress.tick(++done);
  }
  run_all(encode);
  run_all({bundle});
  const std::string script_path = (work / "text.dsed").string();
  {
    std::ofstream f(script_path, std::ios::binary);
    f << script << "save\n";
    if (!f) throw WriteError("cannot write " + script_path);
  }
  run_all({{"djvused", path, "-f", script_path}});
  fs::remove_all(work);
}

}  // namespace

SampleScans plan_sample_scans(const PrintedBooks& books) {
  SampleScans plan;
  const auto add = [&](int edition, std::initializer_list<int> volumes, int absent) {
    const EditionLayout& layout = books.layouts[size_t(edition)];
    for (int v : volumes) {
      if (v >= layout.volume_count || layout.pages_of_volume[size_t(v)] == 0) continue;
      plan.volumes.push_back({edition, v, volume_file_name(edition, v),
                              layout.front_matter(v) + layout.pages_of_volume[size_t(v)]});
    }
    plan.edition_folders[edition] = kEditionFolders[edition];
    plan.absent[edition] = {absent};
  };
  add(0, {kScannedVolumes0[0], kScannedVolumes0[1], kScannedVolumes0[2]}, kAbsent0);
  add(1, {kScannedVolumes1[0], kScannedVolumes1[1]}, kAbsent1);
  add(2, {kScannedVolumes2[0], kScannedVolumes2[1]}, kAbsent2);
  return plan;
}

void write_sample_scans(const PrintedBooks& books, const SampleScans& plan, const std::string& folder,
                        Progress& progress) {
  size_t total = 0, done = 0;
  for (const ScanVolume& v : plan.volumes) total += size_t(v.scan_pages);
  progress.stage("scans", total);
  for (const ScanVolume& v : plan.volumes) {
    const std::string path = folder + "/" + plan.edition_folders[v.edition] + "/" + v.relative;
    fs::create_directories(fs::path(path).parent_path());
    const std::vector<PageContent> pages = volume_pages(books, v.edition, v.volume);
    if (v.edition == 0) write_pdf(pages, path, progress, done);
    else write_djvu(pages, path, progress, done);
  }
  progress.finish(std::to_string(plan.volumes.size()) + " volumes, " + std::to_string(total) + " pages");
}

EditionSettings sample_edition_settings(const PrintedBooks& books, const SampleScans& plan,
                                        const std::string& scans_folder) {
  EditionSettings s;
  s.editions = default_editions();
  for (int e = 0; e < kSampleEditionCount; ++e) {
    if (plan.edition_folders[e].empty()) continue;
    s.editions[size_t(e)].folder = from_utf8(scans_folder + "/" + plan.edition_folders[e]);
    for (int v : plan.absent[e])
      if (v < s.editions[size_t(e)].volume_count) s.editions[size_t(e)].missing[size_t(v)] = true;
    // The walk leaves the last edition folder it visited as the collection folder.
    s.collection_folder = s.editions[size_t(e)].folder;
  }
  s.book_files.assign(books.names.size(), std::u16string());
  return s;
}

}  // namespace corvel::mkdata

// corvel-cli dump FILE: the catalogue as the program sees it after opening,
// before any column values are filled in for display.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_out.h"
#include "corpus/catalogue/dir_base.h"

namespace corvel::cli {
namespace {
using json = nlohmann::ordered_json;

// Children and parent are written as [kind, index] pairs and not as nested objects. The output
// therefore stays flat, and a link from a child back to its parent cannot make it recurse.
json dump_book(const TBook& b) {
  json entries = json::array();
  for (const BookEntry& e : b.entries()) {
    entries.push_back({{"name", text(e.name)},
                       {"note", text(e.note)},
                       {"missing", e.missing},
                       {"unselectable", e.unselectable},
                       {"page_offset", e.page_offset},
                       {"path", text(e.path)}});
  }
  return {{"name", text(b.name())},         {"number", b.book_number()}, {"heading_count", b.heading_count()},
          {"entries", entries},             {"children", children(b)},   {"parent", parent(b)}};
}

// Links are flat pairs here too, as in dump_book. The values keep their index order, from 0 to
// value_count() - 1, so a value's place in the array is its index in the line.
json dump_line(const TLine& l) {
  json values = json::array();
  for (int i = 0; i < l.value_count(); ++i) values.push_back(text(std::u16string(l.value(i))));
  return {{"name", text(l.name())},           {"values", values},
          {"heading", l.heading()},           {"book_index", l.book_index()},
          {"text_number", l.text_number()},   {"children", children(l)},
          {"parent", parent(l)}};
}
// The catalogue is only opened: load_or_build, which the authors command calls, is not run here.
// The "authors" key thus shows the table as open left it, and no author cache is written. The
// document is built whole in memory and printed at the end, so a catalogue that cannot be opened
// leaves standard output empty.
int dump(const std::string& file) {
  DDir dir;
  if (!dir.open(file)) throw CommandError("cannot read catalogue " + file + ": " + dir.open_error());
  json columns = json::array();
  for (const ColumnRecord& c : dir.columns()) columns.push_back(text(c.name));
  json parts = json::array();
  // Parts, books and lines are each pushed in index order, so entry 5 of "lines" is dir.line(5). A
  // reader of the output can rely on that place, because these entries do not carry their own
  // index.
  for (int i = 0; i < dir.part_count(); ++i) {
    parts.push_back({{"name", text(dir.part(i)->name())}, {"children", children(*dir.part(i))}});
  }
  json books = json::array();
  for (int i = 0; i < dir.book_count(); ++i) books.push_back(dump_book(*dir.book(i)));
  json lines = json::array();
  for (int i = 0; i < dir.line_count(); ++i) lines.push_back(dump_line(*dir.line(i)));

  // Keys are printed in the order of the assignments below, so moving one changes the text of the
  // output even though the JSON means the same.
  json out = json::object();
  out["version"] = dir.version();
  out["name"] = text(dir.name());
  out["years_mode"] = dir.years_mode();
  out["author_mode"] = dir.author_mode();
  out["part_mode"] = dir.part_mode();
  out["kind"] = dir.kind();
  out["three_texts"] = dir.three_texts();
  out["step_page"] = dir.step_page();
  out["page_continue"] = dir.page_continue();
  out["keep_settings"] = dir.keep_settings();
  out["columns"] = columns;
  out["page_column"] = dir.page_column();
  out["author_column"] = dir.author_column();
  out["title_column"] = dir.title_column();
  out["scan_column"] = dir.scan_column();
  out["number_column"] = dir.number_column();
  out["body_column"] = dir.body_column();
  out["parts"] = parts;
  out["books"] = books;
  out["lines"] = lines;
  out["authors"] = author_table(dir.author_table());
  print(out);
  return 0;
}

}  // namespace

Run declare_dump(CLI::App& command) {
  // Shared with the returned function because the parser fills the string only after declare_dump
  // has returned.
  auto file = std::make_shared<std::string>();
  add_positional(command, "FILE", *file, "the catalogue file");
  return [file] { return dump(*file); };
}

}  // namespace corvel::cli

/*
 * Resolves a catalogue line or book to a scan file and a page in it, and keeps the edition list
 * this rests on. Loading the settings fills the editions but empties their volume files; walking
 * the folders matches those again, so an edition lookup succeeds only after a walk. Book lookups
 * go through the catalogue's collection folder and found flag instead, which the walk also sets. A
 * failed lookup comes back as a result carrying a reason, and sometimes a message.
 */
#include "scans/catalogue_editions.h"

#include <cstdint>
#include <optional>

#include "corpus/base/catalogue_paths.h"
#include "scans/edition_settings.h"
#include "scans/folder_walk.h"
#include "scans/reader_command.h"
#include "text/file_bytes.h"
#include "text/file_reader.h"
#include "text/utf16.h"

namespace corvel {

namespace {

// A decimal number made of digits only (spaces around it allowed); none for
// anything else or a value past 32 bits.
std::optional<int> parse_decimal(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  int64_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + (c - u'0');
    // Tested after every digit, so n is at most INT32_MAX before the next multiplication and
    // cannot overflow 64 bits however long the text is.
    if (n > INT32_MAX) return std::nullopt;
  }
  return static_cast<int>(n);
}

// Fields are counted from 0: in "12/30,,5/7" edition 0 gets "12/30", edition 1 an empty string and
// edition 2 "5/7". A field past the last comma is empty too, so callers treat a blank and an
// absent field alike.
std::u16string reference_field(const DirBase& catalogue, const TLine& line, int edition) {
  const std::u16string value = DirBase::column_value(line, catalogue.scan_column());
  size_t start = 0;
  for (int field = 0;; ++field) {
    const size_t comma = value.find(u',', start);
    if (field == edition) return value.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
    if (comma == std::u16string::npos) return {};
    start = comma + 1;
  }
}

bool is_image_book(const std::string& file) {
  const std::string ext = file_extension(file);
  return ext == "uvz" || ext == "zip" || ext == "_pdg";
}

PageLookup failed(std::string reason, std::u16string message = {}) {
  PageLookup r;
  r.reason = std::move(reason);
  r.message = std::move(message);
  return r;
}

// The first code point of `text` and its length in units.
size_t code_point_units(std::u16string_view text, size_t at) {
  // Only a complete surrogate pair counts as two units; a lone surrogate counts as one, so a
  // caller stepping through the text always moves forward.
  if (at + 1 < text.size() && text[at] >= 0xD800 && text[at] < 0xDC00 && text[at + 1] >= 0xDC00 &&
      text[at + 1] < 0xE000)
    return 2;
  return 1;
}

// The printed page a line names: its own, else (for a heading line) that of
// the first line under it, through at most `steps` headings; "1" when none
// names one.
std::u16string printed_page_of(const TLine* line, int steps) {
  for (const TElement* e = line; e && e->kind() == kLineKind; e = e->child(0)) {
    const TLine* l = static_cast<const TLine*>(e);
    if (!l->page_text().empty()) return l->page_text();
    if (!l->heading() || e->child_count() == 0 || steps-- <= 0) break;
  }
  return u"1";
}

}  // namespace

std::u16string edition_reference(const DirBase& catalogue, int line_index, int edition) {
  const TLine* line = catalogue.line(line_index);
  if (!line || edition < 0) return {};
  std::u16string ref = reference_field(catalogue, *line, edition);
  // A stored cycle of parents or children must not hang the lookup.
  int up_steps = catalogue.line_count();
  // The nearest parent with a reference wins. The kind test ends the climb at the first element
  // that is not a line, which the cast in the body depends on.
  for (const TElement* up = line->parent(); ref.empty() && up && up->kind() == kLineKind && up_steps-- > 0;
       up = up->parent())
    ref = reference_field(catalogue, static_cast<const TLine&>(*up), edition);
  int down_steps = catalogue.line_count();
  // Runs only when the line and its parents gave nothing, so a parent's reference is preferred to
  // a child's.
  for (const TElement* down = line; ref.empty() && down && down->child_count() > 0 && down_steps-- > 0;) {
    down = down->child(0);
    if (!down || down->kind() != kLineKind) break;
    ref = reference_field(catalogue, static_cast<const TLine&>(*down), edition);
  }
  return ref;
}

void CatalogueEditions::ensure_default_editions() {
  if (editions_.empty()) editions_ = default_editions();
}

bool CatalogueEditions::any_folder_set() const {
  for (const EditionInfo& e : editions_)
    if (!e.folder.empty()) return true;
  return false;
}

bool CatalogueEditions::load_settings(std::string* error) {
  if (catalogue_.path().empty()) {
    if (error) *error = "the catalogue has no path";
    return false;
  }
  EditionSettings settings;
  if (!read_edition_settings(edition_settings_file(catalogue_.path()), settings, error)) return false;
  // A folder the catalogue already has takes precedence over the stored one.
  if (catalogue_.collection_folder().empty() && !settings.collection_folder.empty())
    catalogue_.set_collection_folder(settings.collection_folder);
  catalogue_.kept_values().assign(settings.kept_values.begin(), settings.kept_values.end());
  editions_ = std::move(settings.editions);
  // Lookups index the lists by volume, so they are brought to the volume count here. The file
  // names are a walk's result, not a setting, and stay empty until the next one.
  for (EditionInfo& e : editions_) {
    normalise_volume_lists(e);
    e.volume_files.clear();
  }
  return true;
}

bool CatalogueEditions::save_settings() const {
  if (catalogue_.path().empty()) return false;
  EditionSettings settings;
  settings.collection_folder = catalogue_.collection_folder();
  if (!settings.collection_folder.empty()) {
    settings.book_files.reserve(static_cast<size_t>(catalogue_.book_count()));
    for (int b = 0; b < catalogue_.book_count(); ++b) settings.book_files.push_back(catalogue_.book(b)->first_entry_path());
  }
  const std::vector<int>& kept = catalogue_.kept_values();
  settings.kept_values.assign(kept.begin(), kept.end());
  settings.editions = editions_;
  // Cleared in the copy only; the live editions keep their matched files and lookups go on working
  // after a save.
  for (EditionInfo& e : settings.editions) e.volume_files.clear();
  // A file that already holds these settings is left alone, so that a
  // catalogue on a read-only folder closes quietly and nothing is rewritten
  // for nothing.
  const std::string path = edition_settings_file(catalogue_.path());
  const std::vector<uint8_t> bytes = encode_edition_settings(settings);
  std::vector<uint8_t> stored;
  // A failed read or any difference in the bytes falls through to the write.
  if (read_file_bytes(path, stored, bytes.size() + 1) && stored == bytes) return true;
  return write_file_atomically(path, bytes);
}

WalkOutcome CatalogueEditions::open_settings(std::string* error) {
  // The result is not tested: after a failed load the editions are as they were, and any folders
  // they name are still walked.
  load_settings(error);
  if (!any_folder_set()) return {};
  return walk_folders();
}

bool CatalogueEditions::close() {
  if (catalogue_.keep_settings() || catalogue_.path().empty()) return false;
  return save_settings();
}

// Each edition walked replaces the catalogue's collection folder and scanned files, so those of
// the last one remain and its folder is what gets saved. The first folder that cannot be entered
// ends the walk: earlier editions stay matched, later ones are not visited, and no settings are
// written.
WalkOutcome CatalogueEditions::walk_folders(bool write_settings) {
  WalkOutcome outcome;
  catalogue_.set_busy(true);
  for (size_t e = 0; e < editions_.size(); ++e) {
    EditionInfo& edition = editions_[e];
    if (edition.folder.empty()) continue;
    catalogue_.set_walk_position(static_cast<int>(e));
    catalogue_.set_collection_folder(edition.folder);
    FolderWalk walk = walk_edition_folder(to_utf8(edition.folder));
    if (!walk.entered) {
      catalogue_.set_found(false);
      catalogue_.set_busy(false);
      outcome.ok = false;
      outcome.message = kInvalidEditionFolderMessage;
      outcome.failed_edition = static_cast<int>(e);
      return outcome;
    }
    // Matching has to come first, because the next line moves the file list away.
    match_volumes(edition, walk.files);
    catalogue_.scanned_files() = std::move(walk.files);
    ++outcome.editions_walked;
  }
  // With no folder configured the found flag keeps its earlier value and nothing is saved.
  if (outcome.editions_walked == 0) {
    catalogue_.set_busy(false);
    return outcome;
  }
  catalogue_.set_found(true);
  catalogue_.set_busy(false);
  if (write_settings) outcome.settings_written = save_settings();
  return outcome;
}

// The first four units of a line are the volume number and the rest is its code: "0012AB" maps
// "AB" to index 11. Shorter lines and those without a number of at least 1 are skipped. A repeated
// code takes the later number but is counted again.
int CatalogueEditions::read_volume_list(const std::string& path) {
  BufferedFileReader reader;
  if (!reader.open_text(path)) return 0;
  int codes = 0;
  while (auto line = reader.read_line()) {
    if (line->size() < 5) continue;
    const auto number = parse_decimal(std::u16string_view(*line).substr(0, 4));
    if (!number || *number < 1) continue;
    catalogue_.volume_codes()[line->substr(4)] = *number - 1;
    ++codes;
  }
  return codes;
}

PageLookup CatalogueEditions::edition_page(int line, int edition) const {
  if (!catalogue_.line(line)) return failed("no such line");
  if (edition < 0 || edition >= static_cast<int>(editions_.size())) return failed("no such edition");
  const std::u16string ref = edition_reference(catalogue_, line, edition);
  if (ref.empty()) return failed("the text has no reference in this edition");

  int volume = -1;
  std::u16string page;
  if (edition == kCodedEdition) {
    size_t code_length = 0;
    // The code is two code points, not two units: characters outside the basic plane take two
    // units each, so it can be up to four units long. "AB123" splits into code "AB" and page
    // "123".
    for (int c = 0; c < 2 && code_length < ref.size(); ++c) code_length += code_point_units(ref, code_length);
    const auto found = catalogue_.volume_codes().find(ref.substr(0, code_length));
    if (found == catalogue_.volume_codes().end()) return failed("the volume code is not in the volume list");
    volume = found->second;
    page = ref.substr(code_length);
  } else {
    const size_t slash = ref.find(u'/');
    if (slash == std::u16string::npos || slash < 1) return failed("the reference has no volume");
    const auto number = parse_decimal(std::u16string_view(ref).substr(0, slash));
    if (!number) return failed("the reference has no volume");
    // "12/345" gives index 11 and page "345". A volume of 0 becomes -1, which the range check
    // below turns away.
    volume = *number - 1;
    page = ref.substr(slash + 1);
  }
  const EditionInfo& info = editions_[static_cast<size_t>(edition)];
  if (info.folder.empty()) return failed("the edition has no scan folder");
  if (page.empty()) return failed("the reference has no page");
  if (volume < 0 || volume >= static_cast<int>(info.volume_files.size()))
    return failed("the volume is outside the edition or the folder was not walked");
  const std::u16string& volume_file = info.volume_files[static_cast<size_t>(volume)];
  // The missing flag only chooses the wording here; a volume whose file was found is used even
  // when flagged.
  if (volume_file.empty()) {
    const bool flagged = volume < static_cast<int>(info.missing.size()) && info.missing[static_cast<size_t>(volume)];
    return failed(flagged ? "the volume is flagged missing" : "the edition folder has no scan file for this volume");
  }

  PageLookup r;
  r.file = to_utf8(info.folder) + "/" + to_utf8(volume_file);
  r.printed_page = to_utf8(page);
  if (is_image_book(r.file)) {
    r.page = r.printed_page;
  } else {
    const auto printed = parse_decimal(page);
    if (!printed) return failed("the page is not a number");
    // The start page is the scan page holding printed page 1, so printed page 10 with start 29 is
    // scan page 38. Without an entry the start is 1 and the number is unchanged.
    const int start = volume < static_cast<int>(info.start_pages.size()) ? info.start_pages[static_cast<size_t>(volume)] : 1;
    r.page = std::to_string(int64_t{*printed} + start - 1);
  }
  r.ok = true;
  return r;
}

PageLookup CatalogueEditions::edition_page_of_author_line(const DirBase& author_catalogue, int author_line,
                                                          int edition) const {
  const auto corpus_line = parse_decimal(author_catalogue.column_value(author_line, 2));
  if (!corpus_line) return failed("the author line names no catalogue line");
  return edition_page(*corpus_line, edition);
}

PageLookup CatalogueEditions::book_page(int kind, int index) const {
  const bool keep = catalogue_.keep_settings();
  // With the keep-settings flag the entry path is used by itself, so neither the collection folder
  // nor the found flag matters.
  if (!keep) {
    if (catalogue_.collection_folder().empty()) return failed("no collection folder", kNoCollectionFolderMessage);
    if (!catalogue_.found()) return failed("the collection folder was not found", kCollectionFolderNotFoundMessage);
  }
  const TLine* line = nullptr;
  const TBook* book = nullptr;
  if (kind == kLineKind) {
    line = catalogue_.line(index);
    book = line ? enclosing_book(line) : nullptr;
  } else if (kind == kBookKind) {
    book = catalogue_.book(index);
  }
  if (!book || book->entry_count() == 0) return failed("no such book");
  const BookEntry& entry = book->entry(0);
  if (entry.missing) return failed("the book is missing");

  PageLookup r;
  r.file = keep ? native_path(book->first_entry_path()) : join_path(to_utf8(catalogue_.collection_folder()), book->first_entry_path());
  r.ok = true;
  // A book request ends with the file alone. Past this point the kind is a line, and line is not
  // null because a book was found through it.
  if (kind == kBookKind) return r;

  std::u16string page = printed_page_of(line, catalogue_.line_count());
  r.printed_page = to_utf8(page);
  if (is_image_book(r.file)) {
    r.page = to_utf8(front_matter_of(line) + page);
    return r;
  }
  // Only the digits right after the first star count, or the leading digits when there is no star:
  // "2*15a" gives 15, and with a page offset of 20 the result is "35". No digits give 0 plus the
  // offset.
  const size_t star = page.find(u'*');
  if (star != std::u16string::npos) page = page.substr(star + 1);
  int64_t number = 0;
  for (char16_t c : page) {
    if (c < u'0' || c > u'9') break;
    number = number * 10 + (c - u'0');
    if (number > INT32_MAX) break;
  }
  r.page = std::to_string(number + entry.page_offset);
  return r;
}

}  // namespace corvel

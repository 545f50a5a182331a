/*
 * Edits a private copy of the reader configuration by row number. In each family the default
 * reader takes row 0 when its path is not empty, which pushes the added readers down by one;
 * row_count, selected_row, select_row and list_index apply that same shift, so they must change
 * together with rows. Stored indexes count the reader list alone, with -1 for the default reader.
 */
#include "shell/scans/reader_setup_model.h"

#include <algorithm>

namespace corvel {

bool ReaderSetupModel::has_default_row(ReaderFamily family) const {
  return !config_.default_paths[family_index(family)].empty();
}

std::vector<ReaderRow> ReaderSetupModel::rows(ReaderFamily family) const {
  const std::size_t f = family_index(family);
  std::vector<ReaderRow> rows;
  if (has_default_row(family)) rows.push_back({config_.default_paths[f], config_.default_templates[f], true});
  for (const ReaderEntry& e : config_.reader_lists[f]) rows.push_back({e.path, e.second_field, false});
  return rows;
}

int ReaderSetupModel::row_count(ReaderFamily family) const {
  return static_cast<int>(config_.reader_lists[family_index(family)].size()) + (has_default_row(family) ? 1 : 0);
}

int ReaderSetupModel::selected_row(ReaderFamily family) const {
  const std::size_t f = family_index(family);
  const int list_size = static_cast<int>(config_.reader_lists[f].size());
  // An empty list gives the range -1 to -1, so the result is then -1. With a default row and two
  // added readers, a stored 5 becomes 1, which is row 2.
  const int selected = std::clamp(config_.selected_indexes[f], -1, list_size - 1);
  const int offset = has_default_row(family) ? 1 : 0;
  // -1 is the default reader, which has no row when it has no path.
  if (selected < 0) return offset == 1 ? 0 : -1;
  return selected + offset;
}

void ReaderSetupModel::select_row(ReaderFamily family, int row) {
  if (row < 0 || row >= row_count(family)) return;
  // Row 0 stores -1 when there is a default row, and 0, the first added reader, when there is
  // none.
  config_.selected_indexes[family_index(family)] = has_default_row(family) ? row - 1 : row;
}

int ReaderSetupModel::list_index(ReaderFamily family, int row) const {
  if (row < 0 || row >= row_count(family)) return -1;
  return has_default_row(family) ? row - 1 : row;
}

void ReaderSetupModel::update_row(ReaderFamily family, int row, const ReaderEntry& entry) {
  const std::size_t f = family_index(family);
  if (row < 0 || row >= row_count(family)) return;
  // The range check above has ruled out bad rows, so -1 can only mean the default row here.
  const int i = list_index(family, row);
  if (i < 0) {
    config_.default_templates[f] = entry.second_field;
    return;
  }
  config_.reader_lists[f][static_cast<std::size_t>(i)] = entry;
}

bool ReaderSetupModel::add_reader(ReaderFamily family, const ReaderEntry& entry) {
  if (entry.path.empty()) return false;
  config_.reader_lists[family_index(family)].push_back(entry);
  return true;
}

bool ReaderSetupModel::can_remove(ReaderFamily family, int row) const { return list_index(family, row) >= 0; }

void ReaderSetupModel::remove_row(ReaderFamily family, int row) {
  // -1 covers the default row and rows out of range, so neither reaches the erase.
  const int i = list_index(family, row);
  if (i < 0) return;
  auto& list = config_.reader_lists[family_index(family)];
  list.erase(list.begin() + i);
}

bool ReaderSetupModel::embedded(ReaderFamily family) const {
  if (family == ReaderFamily::kPdf) return config_.pdf_embedded;
  if (family == ReaderFamily::kDjvu) return config_.djvu_embedded;
  return false;
}

void ReaderSetupModel::set_embedded(ReaderFamily family, bool embedded) {
  if (family == ReaderFamily::kPdf) config_.pdf_embedded = embedded;
  if (family == ReaderFamily::kDjvu) config_.djvu_embedded = embedded;
}

std::string ReaderSetupModel::embedded_template(ReaderFamily family) const {
  // Families that cannot be embedded read as empty, and the setter ignores them, so these two
  // methods leave their slots alone.
  return can_embed(family) ? config_.embedded_templates[family_index(family)] : std::string();
}

void ReaderSetupModel::set_embedded_template(ReaderFamily family, std::string text) {
  if (can_embed(family)) config_.embedded_templates[family_index(family)] = std::move(text);
}

}  // namespace corvel

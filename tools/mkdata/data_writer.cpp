#include <algorithm>
#include <cstdio>
#include <memory>

#include "corpus/authors/author_build.h"
#include "corpus/index/pair_file_paths.h"
#include "corpus/index/pair_index_build.h"
#include "corpus/base/run_tasks.h"
#include "corpus/index/index_writer.h"
#include "tools/mkdata/data_writer.h"
#include "tools/mkdata/worker_count.h"

namespace corvel::mkdata {

void write_or_throw(bool ok, const std::string& error) {
  if (!ok) throw WriteError(error.empty() ? std::string("a file could not be written") : error);
}

void write_index(const std::string& word_path, const std::string& posting_path,
                 const std::vector<std::u16string>& sources) {
  write_index(word_path, posting_path, sources.size(), [&](size_t id) { return std::u16string_view(sources[id]); });
}

namespace {

// The lists the index writers may hold at once, all threads together: what
// a chunk of texts adds is written out as a run and dropped, so that the
// builder's memory does not grow with the corpus. About 12 bytes a unit (a
// position, and a text's id and count for each unit it holds).
constexpr uint64_t kIndexListBudget = uint64_t{384} << 20;
constexpr uint64_t kListBytesPerUnit = 12;

// Removes the run files when the index is written or given up.
struct RunFiles {
  std::vector<std::vector<std::string>> of_worker;
  ~RunFiles() {
    for (const auto& runs : of_worker)
      for (const std::string& f : runs) std::remove(f.c_str());
  }
};

}  // namespace

void write_index(const std::string& word_path, const std::string& posting_path, size_t count,
                 const std::function<std::u16string_view(size_t)>& source_of) {
  write_index_with_readers(word_path, posting_path, count, [&] { return source_of; });
}

void write_index_with_readers(const std::string& word_path, const std::string& posting_path, size_t count,
                              const std::function<SourceOf()>& open_source) {
  // Runs of texts are indexed side by side, a writer each, a chunk of
  // texts at a time; every chunk is written out as a run file beside the
  // index, and the runs are merged in id order: the same files as one
  // writer given every text in turn.
  const size_t workers = std::max<size_t>(1, std::min(worker_count(), count / 4096));
  const uint64_t chunk_units = std::max<uint64_t>(uint64_t{1} << 16, kIndexListBudget / kListBytesPerUnit / workers);
  RunFiles runs;
  runs.of_worker.resize(workers);
  run_tasks(workers, workers, [&](size_t r) {
    const size_t from = count * r / workers, to = count * (r + 1) / workers;
    const SourceOf source_of = open_source();
    IndexWriter w;
    for (size_t first = from; first < to || (first == from && r == 0);) {
      size_t end = first;
      for (uint64_t units = 0; end < to && (end == first || units < chunk_units); ++end)
        units += source_of(end).size();
      // A second pass over the sources costs less than the lists' spare room.
      for (size_t id = first; id < end; ++id) w.count_text(source_of(id));
      w.reserve_counted();
      for (size_t id = first; id < end; ++id) {
        const std::u16string_view source = source_of(id);
        if (!source.empty() && !w.add_text(static_cast<uint32_t>(id), source))
          throw WriteError(word_path + ": text " + std::to_string(id) + " cannot be indexed");
      }
      std::vector<std::string>& mine = runs.of_worker[r];
      mine.push_back(posting_path + ".run" + std::to_string(r) + "-" + std::to_string(mine.size()));
      if (!w.write_run(mine.back())) throw WriteError("cannot write " + mine.back());
      if (end == first) break;  // no texts at all: one empty run
      first = end;
    }
  });
  std::vector<std::string> in_order;
  for (const auto& mine : runs.of_worker) in_order.insert(in_order.end(), mine.begin(), mine.end());
  if (!IndexWriter::merge_runs(in_order, word_path, posting_path)) throw WriteError("cannot write " + word_path);
}

void write_pair_file_or_throw(const std::string& word_path, const std::string& posting_path) {
  std::string error;
  PairBuildLimits limits;
  limits.threads = worker_count();
  write_or_throw(write_pair_file(word_path, posting_path, pair_file_beside(posting_path), &error, nullptr, limits),
                 error);
}

std::vector<AuthorPair> authors_of(const std::u16string& field) {
  return parse_author_field(field, kDefaultAuthor, kSimpleYears);
}

std::vector<writers::DynastyRecord> author_table_records(const std::vector<std::u16string>& fields) {
  return author_table_records(fields.size(), [&](size_t i) -> std::u16string_view { return fields[i]; });
}

std::vector<writers::DynastyRecord> author_table_records(size_t count,
                                                         const std::function<std::u16string_view(size_t)>& field_of) {
  // The table builder works on catalogue lines: give it lines that carry
  // just the author field. The lines read their fields, each ended by a 0
  // unit as a catalogue stores them, from one buffer, and live in one block:
  // a corpus has hundreds of thousands.
  std::u16string stored;
  std::vector<size_t> starts;
  starts.reserve(count + 1);
  for (size_t i = 0; i < count; ++i) {
    const std::u16string_view f = field_of(i);
    starts.push_back(stored.size());
    stored.append(std::u16string_view(f).substr(0, f.find(u'\0')));
    stored += u'\0';
  }
  starts.push_back(stored.size());
  auto owned = std::make_unique<TLine[]>(count);
  std::vector<TLine*> lines;
  lines.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    TLine& l = owned[i];
    l.set_index(static_cast<int>(i));
    l.set_stored_values(std::u16string_view(stored).substr(starts[i], starts[i + 1] - starts[i]), 1);
    lines.push_back(&l);
  }
  AuthorTable table;
  AuthorAliasMap aliases;
  build_author_table(AuthorSource{lines, AuthorRules{0, kDefaultAuthor, kSimpleYears}}, table,
                     aliases);
  std::vector<writers::DynastyRecord> out;
  for (const DynastyEntry& d : table.dynasties) {
    writers::DynastyRecord rec{d.name, {}};
    for (const AuthorEntry& a : d.authors) {
      writers::AuthorRecord ar{a.name, {}};
      for (const TLine* l : a.lines)
        if (l) ar.lines.push_back(writers::Child{0, static_cast<uint32_t>(l->index())});
      rec.authors.push_back(std::move(ar));
    }
    out.push_back(std::move(rec));
  }
  return out;
}

}  // namespace corvel::mkdata

#pragma once
// The calls through which the builder writes its files: catalogues, book
// text files and text stores through the core's writers
// (corpus/catalogue/catalogue_writer.h, corpus/texts/text_writers.h), index
// pairs through the index writer (corpus/index/index_writer.h).
#include <functional>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

#include "corpus/authors/author_parse.h"
#include "corpus/catalogue/catalogue_writer.h"

namespace corvel::mkdata {

struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The writer library reports failures by value; the builder stops at the first.
void write_or_throw(bool ok, const std::string& error);

// An index pair (writer: corpus/index/index_writer.h): text id i has the source
// text sources[i]; an empty source adds nothing.
void write_index(const std::string& word_path, const std::string& posting_path,
                 const std::vector<std::u16string>& sources);
// The pair file beside the index (pair_index.h): phrases then read pair
// lists instead of every unit's list.
void write_pair_file_or_throw(const std::string& word_path, const std::string& posting_path);
// The same, with the source of text id i given by source_of(i) for i below
// count; the view need only live until the next call.
void write_index(const std::string& word_path, const std::string& posting_path, size_t count,
                 const std::function<std::u16string_view(size_t)>& source_of);

// The same for a source that each of the index's threads reads through a
// reader of its own: open_source() is called once on every thread that
// indexes, and what it returns is then called on that thread alone.
using SourceOf = std::function<std::u16string_view(size_t)>;
void write_index_with_readers(const std::string& word_path, const std::string& posting_path, size_t count,
                              const std::function<SourceOf()>& open_source);

// The author table of a catalogue whose author field of line i is fields[i]
// ("MUL_YEARS", default author mode), in its stored form.
std::vector<writers::DynastyRecord> author_table_records(const std::vector<std::u16string>& fields);
// The same with line i's field given by field_of(i), for i below count.
std::vector<writers::DynastyRecord> author_table_records(size_t count,
                                                         const std::function<std::u16string_view(size_t)>& field_of);

// The authors of one field, parsed the way the catalogue reads them.
std::vector<AuthorPair> authors_of(const std::u16string& field);

}  // namespace corvel::mkdata

#pragma once
// How a search against a pair of index files went, and what the shell
// shows for it.
namespace corvel {

enum class IndexStatus {
  Ok,
  NoWordFile,     // missing, empty, or below version 10000: fail silently
  NoPostingFile,  // the word file loaded but the posting file cannot be opened
  // A count or offset runs past the end of a file, or a list or the word
  // file does not end exactly where the next list or the file ends.
  Corrupt,
  ForeignIndex,  // a text id at or beyond the catalogue's line count
  OutOfMemory,   // the search could not get the memory its lists need
  // The index pair and its catalogue were not built together (the data
  // folder's check found so at start-up): refused, not answered.
  NotBuiltTogether,
};

// The message the shell shows for a status, or null for a silent one (Ok,
// and NoWordFile, which finds nothing without a word). A damaged index
// says so: an empty answer from it would look like a sound one.
const char16_t* index_status_message(IndexStatus status);

}  // namespace corvel

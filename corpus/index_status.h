#pragma once
// How a search against a pair of index files went, and what the shell
// shows for it.
namespace corvel {

enum class IndexStatus {
  Ok,
  NoWordFile,     // missing, empty, or below version 10000: fail silently
  NoPostingFile,  // the word file loaded but the posting file cannot be opened
  Corrupt,        // counts or offsets run past the end of a file
};

// The message the shell shows for a status, or null for a silent one.
// Only NoPostingFile has one (the system has no message for a corrupt index;
// its search simply finds nothing).
const char16_t* index_status_message(IndexStatus status);

}  // namespace corvel

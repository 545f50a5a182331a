#pragma once
// Opening a data file for reading without ever blocking on it.
//
// A FIFO, a device or a directory put where a data file belongs would make a
// plain blocking open() wait forever (a FIFO without a writer) or hand back
// bytes that are no file at all. Every reader of the program's data files
// opens through here: the file is opened non-blocking, its type checked on
// the open descriptor (so a swap between check and open cannot slip past),
// and only a regular file is handed back, in blocking mode again.
#include <cstdint>
#include <cstdio>
#include <string>

namespace corvel {

enum class FileOpenFailure {
  kNone,
  kMissing,     // no such file, or a link that leads nowhere
  kNotRegular,  // a folder, a FIFO, a device or a socket
  kUnreadable,  // exists but cannot be opened (permissions, I/O error)
};

// A read-only descriptor of the regular file at path, or -1 with the reason
// in *failure (when failure is not null). The caller owns and closes it.
int open_regular_file(const std::string& path, FileOpenFailure* failure = nullptr);

// The same, as a stdio stream opened "rb"; null on failure.
std::FILE* open_regular_stream(const std::string& path, FileOpenFailure* failure = nullptr);

// What the window and the command line say for a failure ("" for kNone).
const char* file_open_failure_text(FileOpenFailure failure);

}  // namespace corvel

#pragma once
// The reader configuration's stored form inside the settings file: four
// groups in the order PDF, DJVU, image books, CAJ. PDF and DJVU begin with
// the embedded flag and the embedded template; every group then holds the
// selected index, the default reader's path and template, and the readers
// the user added (u32 count, then path and second field of each).
//
// The record's strings are UTF-16 in the file and UTF-8 in ReaderConfig;
// a unit that does not convert becomes U+FFFD. The spare embedded template
// is not stored.
#include "scans/reader_config.h"

namespace corvel {

class ArchiveReader;
class ArchiveWriter;

void write_reader_config(ArchiveWriter& archive, const ReaderConfig& config);

// Replaces config only when the whole record reads; false (config
// unchanged, the archive failed) when the bytes end early or are malformed.
bool read_reader_config(ArchiveReader& archive, ReaderConfig& config);

}  // namespace corvel

#pragma once
// Whole files as byte buffers: read in one go, published in one step.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvel {

// Reads a whole file into `out`. False when it cannot be opened or read, or
// is larger than `max_bytes` (so a stray huge file is not pulled into
// memory); `out` is then unchanged.
bool read_file_bytes(const std::string& path, std::vector<uint8_t>& out,
                     uint64_t max_bytes = uint64_t{1} << 30);

// Writes `bytes` to a temporary file in the folder of `path`, flushes it to
// disk, renames it over `path` and syncs the folder, so that `path` holds
// either its old content or the whole new one, never a part, and the new
// name survives a power cut. False when any step fails; `path` is then
// untouched and the temporary file removed.
//
// Temporaries are named path + "." + process id + ".tmp". Before writing,
// those of `path` left by a process that no longer runs (killed or crashed
// mid-save) are removed; a live process's are left alone.
bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes);

// The removal above on its own; returns how many files went.
int remove_stale_temporaries(const std::string& path);

// The same for a file too large to assemble in memory first: written piece
// by piece into the temporary, published by commit(). Until commit()
// succeeds `path` keeps its old content; a writer destroyed before then
// removes its temporary. A failed write is kept and makes commit() fail.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void write(std::span<const uint8_t> bytes);
  // Overwrites bytes already written, from `offset` on (a table at the head
  // of the file that is known only once the rest is written); the end of
  // the file, where write() goes on, does not move.
  void write_at(uint64_t offset, std::span<const uint8_t> bytes);
  // Flushes the file to disk and renames it over `path`; false, leaving
  // `path` untouched, when any step (or an earlier write) failed.
  bool commit();

 private:
  std::string path_, temporary_;
  int fd_ = -1;
  bool ok_ = false;
};

}  // namespace corvel

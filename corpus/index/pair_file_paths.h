#pragma once
// Where the pair file of an index lies: beside its posting file, or, when
// that folder cannot be written (an installed data folder), in the user's
// cache folder under a name that tells indexes apart by their word file.
#include <cstdint>
#include <string>

namespace corvel {

// DIR/NAME.ndx -> DIR/NAME.pdx.
std::string pair_file_beside(const std::string& posting_file);
// $XDG_CACHE_HOME/corvel/NAME-HASH.pdx (~/.cache when XDG_CACHE_HOME is
// unset or not absolute); empty when neither is known.
std::string pair_file_in_cache(const std::string& posting_file, uint64_t word_hash);

}  // namespace corvel

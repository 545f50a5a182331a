#pragma once
// Structural checks made before raster data reaches the decoder.
//
// The decoder fills missing pixel data of a cut BMP with zeroes, accepts a
// PNG whose last chunks are cut, and (in the version we build against) has
// no bound on the symbol count of a JPEG Huffman table, so a crafted table
// writes past its arrays. These checks refuse such files first; they look
// at structure only and never allocate.
#include <string_view>

namespace corvel {

// False for a PNG whose chunks do not run complete up to and including
// IEND, an uncompressed BMP shorter than its declared pixel array, or a JPEG
// whose marker segments overrun the file, whose Huffman tables declare more
// than 256 symbols or more than their segment holds, or that has more than
// 100 scans (each costs a pass over the whole image). True for
// everything else (the decoder still has the last word).
bool raster_structure_sound(std::string_view bytes);

}  // namespace corvel

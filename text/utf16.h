#pragma once
// UTF-16 is the system's string form; the file system speaks UTF-8.
#include <string>
#include <string_view>

namespace corvel {

// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::u16string_view s);
// Malformed sequences become U+FFFD.
std::u16string from_utf8(std::string_view s);

// Stored relative paths may use "\" as separator; on this platform it is "/".
std::string native_path(std::u16string_view stored);
// folder + "/" + relative, with the relative part's "\" turned into "/".
std::string join_path(const std::string& folder, std::u16string_view relative);

}  // namespace corvel

#pragma once
// The mappings from a catalogue line to a scan file and a page.
#include <string>

namespace corvel {

// The result of edition_page and book_page. On success `file` is a native
// path and `page` the page to open (the scan page, or the printed page for
// image books); `printed_page` is the page as the reference gives it. On
// failure `message` is the text to show, or "" for a silent failure, and
// `reason` says in English why (for the command line and the tests).
struct PageLookup {
  bool ok = false;
  std::string file;
  std::string page;
  std::string printed_page;
  std::u16string message;
  std::string reason;
};

inline constexpr const char16_t* kInvalidEditionFolderMessage = u"叢書文件夾路徑無效！";
inline constexpr const char16_t* kNoCollectionFolderMessage =
    u"尚未指定文件夾！\n請參照使用説明，設置掃描版書籍所在文件夾！";
inline constexpr const char16_t* kCollectionFolderNotFoundMessage = u"没有找到指定文件夾！";

}  // namespace corvel

/*
 * Turns a search outcome into a fixed string literal, which the caller may keep without copying or
 * freeing.
 */
#include "corpus/index/index_status.h"

namespace corvel {

const char16_t* index_status_message(IndexStatus status) {
  switch (status) {
    case IndexStatus::NoPostingFile: return u"找不到索引文件！";
    case IndexStatus::Corrupt: return u"索引文件已損壞！";
    case IndexStatus::ForeignIndex: return u"索引文件與目錄不符！";
    case IndexStatus::OutOfMemory: return u"記憶體不足，無法檢索！";
    case IndexStatus::NotBuiltTogether: return u"目錄與索引不是同一次建立的，不能檢索！";
    // With no default label, compilers can warn about an enumerator not listed here; such a value
    // would leave the switch and return null, as these two do.
    case IndexStatus::Ok:
    case IndexStatus::NoWordFile: break;
  }
  return nullptr;
}

}  // namespace corvel

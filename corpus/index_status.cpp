/*
 * Maps one status to text; a status added later stays silent.
 */
#include "index_status.h"

namespace corvel {

const char16_t* index_status_message(IndexStatus status) {
  return status == IndexStatus::NoPostingFile ? u"找不到索引文件！" : nullptr;
}

}  // namespace corvel

/*
 * Turns a path into an open document or a message: missing paths, folders and unreadable files are
 * ruled out first, then the suffix after the last dot picks the PDF or DjVu reader.
 */
#include "shell/scans/page_source.h"

#include <QFileInfo>

namespace corvel {

OpenedSource open_page_source(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return {nullptr, QStringLiteral("文件不存在。")};
  if (info.isDir()) return {nullptr, QStringLiteral("這是一個文件夾，不是文件。")};
  if (!info.isReadable()) return {nullptr, QStringLiteral("沒有讀取這個文件的權限。")};
  const QString extension = info.suffix().toLower();
  if (extension == QLatin1String("pdf")) return open_pdf_source(path);
  if (extension == QLatin1String("djvu") || extension == QLatin1String("djv")) return open_djvu_source(path);
  return {nullptr, QStringLiteral("内嵌閱讀器只能打開PDF和DJVU文件。")};
}

}  // namespace corvel

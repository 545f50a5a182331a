// DjVu pages through DjVuLibre's decoding API.
//
// DjVuLibre decodes in threads of its own and reports through a message
// queue; the pane wants a page at once, so every call here waits on that
// queue until the job it started has ended (done, failed or stopped). A job
// always posts a message when its state changes, so the waits end.
#include <libdjvu/ddjvuapi.h>

#include <QFile>
#include <vector>

#include "shell/scans/page_source.h"

namespace corvel {
namespace {

class DjvuPageSource final : public PageSource {
 public:
  DjvuPageSource() : context_(ddjvu_context_create("corvel")) {}
  ~DjvuPageSource() override {
    if (document_) ddjvu_document_release(document_);
    if (context_) ddjvu_context_release(context_);
  }
  DjvuPageSource(const DjvuPageSource&) = delete;
  DjvuPageSource& operator=(const DjvuPageSource&) = delete;

  // Empty on success, otherwise why the file cannot be read.
  QString open(const QString& path) {
    if (!context_) return QStringLiteral("DJVU解碼器無法啓動。");
    // The decoder opens the file by name, so it is given the file system's
    // own bytes for the name.
    document_ = ddjvu_document_create_by_filename(context_, QFile::encodeName(path).constData(), 1);
    if (!document_) return QStringLiteral("這不是一個可以讀取的DJVU文件。");
    while (ddjvu_document_decoding_status(document_) < DDJVU_JOB_OK) pump(true);
    pump(false);
    if (ddjvu_document_decoding_status(document_) != DDJVU_JOB_OK) return failure_text();
    page_count_ = ddjvu_document_get_pagenum(document_);
    if (page_count_ <= 0) return QStringLiteral("這個DJVU文件沒有頁面。");
    sizes_.assign(static_cast<std::size_t>(page_count_), QSizeF());
    read_.assign(static_cast<std::size_t>(page_count_), false);
    return {};
  }

  int page_count() const override { return page_count_; }

  QSizeF page_size(int index) const override {
    if (index < 0 || index >= page_count_) return {};
    const auto i = static_cast<std::size_t>(index);
    if (!read_[i]) {
      ddjvu_pageinfo_t info{};
      ddjvu_status_t status;
      while ((status = ddjvu_document_get_pageinfo(document_, index, &info)) < DDJVU_JOB_OK) pump(true);
      pump(false);
      read_[i] = true;
      if (status == DDJVU_JOB_OK && info.width > 0 && info.height > 0) {
        const double dpi = info.dpi > 0 ? info.dpi : 300;
        QSizeF points(info.width * 72.0 / dpi, info.height * 72.0 / dpi);
        // Rotations 1 and 3 (90 and 270 degrees) show the page turned on
        // its side.
        if (info.rotation % 2 == 1) points.transpose();
        sizes_[i] = points;
      }
    }
    return sizes_[i];
  }

  QImage render(int index, QSize pixels) override {
    error_.clear();
    if (index < 0 || index >= page_count_ || pixels.isEmpty() ||
        qint64(pixels.width()) * pixels.height() > kMaxPagePixels) {
      error_ = QStringLiteral("這一頁無法顯示。");
      return {};
    }
    ddjvu_page_t* page = ddjvu_page_create_by_pageno(document_, index);
    if (!page) {
      error_ = QStringLiteral("DJVU第%1頁無法讀取。").arg(index + 1);
      return {};
    }
    while (ddjvu_page_decoding_status(page) < DDJVU_JOB_OK) pump(true);
    pump(false);
    QImage image;
    if (ddjvu_page_decoding_status(page) != DDJVU_JOB_OK) {
      error_ = QStringLiteral("DJVU第%1頁無法解碼：%2").arg(index + 1).arg(last_error_);
    } else {
      image = render_smoothly(page, pixels);
    }
    ddjvu_page_release(page);
    return image;
  }

 private:
  // A page of text alone (a bitonal scan) is drawn in grey, at twice the
  // size asked for where the scan has the resolution, and then reduced
  // with smoothing: the decoder's own reduction of a bitonal layer at a
  // factor such as 0.88 drops and doubles whole rows and columns of
  // pixels, and strokes of small characters break up. A page with colour
  // layers is drawn in colour at the size asked for.
  static QImage render_smoothly(ddjvu_page_t* page, QSize pixels) {
    const bool bitonal = ddjvu_page_get_type(page) == DDJVU_PAGETYPE_BITONAL;
    QSize drawn = pixels;
    if (bitonal) {
      const QSize native(ddjvu_page_get_width(page), ddjvu_page_get_height(page));
      const QSize twice = pixels * 2;
      if (native.width() > pixels.width() && qint64(twice.width()) * twice.height() <= kMaxPagePixels)
        drawn = native.width() >= twice.width() ? twice : native.scaled(twice, Qt::KeepAspectRatio);
    }
    QImage image(drawn, bitonal ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    image.fill(Qt::white);
    ddjvu_rect_t whole{0, 0, static_cast<unsigned>(drawn.width()), static_cast<unsigned>(drawn.height())};
    ddjvu_format_t* format = ddjvu_format_create(bitonal ? DDJVU_FORMAT_GREY8 : DDJVU_FORMAT_RGB24, 0, nullptr);
    ddjvu_format_set_row_order(format, 1);
    ddjvu_format_set_y_direction(format, 1);
    // A page without any layer to draw leaves the white paper.
    ddjvu_page_render(page, DDJVU_RENDER_COLOR, &whole, &whole, format, static_cast<unsigned long>(image.bytesPerLine()),
                      reinterpret_cast<char*>(image.bits()));
    ddjvu_format_release(format);
    if (drawn != pixels) image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
  }

  // Takes every waiting message off the queue, first waiting for one when
  // wait is set, and keeps the text of the last error.
  void pump(bool wait) const {
    if (wait) ddjvu_message_wait(context_);
    while (const ddjvu_message_t* message = ddjvu_message_peek(context_)) {
      if (message->m_any.tag == DDJVU_ERROR && message->m_error.message) {
        last_error_ = QString::fromUtf8(message->m_error.message);
      }
      ddjvu_message_pop(context_);
    }
  }

  QString failure_text() const {
    QString text = QStringLiteral("這不是一個可以讀取的DJVU文件（文件可能已損壞）。");
    if (!last_error_.isEmpty()) text += QLatin1Char('\n') + last_error_;
    return text;
  }

  ddjvu_context_t* context_ = nullptr;
  ddjvu_document_t* document_ = nullptr;
  int page_count_ = 0;
  // Page sizes are read on first use and kept.
  mutable std::vector<QSizeF> sizes_;
  mutable std::vector<bool> read_;
  mutable QString last_error_;
};

}  // namespace

OpenedSource open_djvu_source(const QString& path) {
  auto source = std::make_unique<DjvuPageSource>();
  QString error = source->open(path);
  if (!error.isEmpty()) return {nullptr, std::move(error)};
  return {std::move(source), {}};
}

}  // namespace corvel

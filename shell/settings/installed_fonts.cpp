#include "shell/settings/installed_fonts.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QtEndian>
#include <array>

namespace corvel {
namespace {

// The charset of each code-page bit of an OS/2 table's ulCodePageRange1,
// 0 for a bit that names none: the table Windows enumerates charsets from.
constexpr std::array<int, 32> kCharsetOfCodePageBit{
    0,   238, 204, 161, 162, 177, 178, 186,  // Latin 1, Latin 2, Cyrillic, Greek, Turkish, Hebrew, Arabic, Baltic
    163, -1,  -1,  -1,  -1,  -1,  -1,  -1,   // Vietnamese
    222, 128, 134, 129, 136, 130, -1,  -1,   // Thai, Japanese, Simplified Chinese, Korean, Traditional Chinese, Johab
    -1,  -1,  -1,  -1,  -1,  77,  255, 2,    // Macintosh, OEM, symbol
};

constexpr int kOs2CodePageRangeOffset = 78;

std::vector<uint8_t> charsets_from_writing_systems(const QString& family) {
  struct Mapping {
    QFontDatabase::WritingSystem system;
    uint8_t charset;
  };
  // In the order of the code-page bits above, so both sources agree.
  static constexpr std::array kMappings{
      Mapping{QFontDatabase::Latin, 0},        Mapping{QFontDatabase::Cyrillic, 204},
      Mapping{QFontDatabase::Greek, 161},      Mapping{QFontDatabase::Hebrew, 177},
      Mapping{QFontDatabase::Arabic, 178},     Mapping{QFontDatabase::Vietnamese, 163},
      Mapping{QFontDatabase::Thai, 222},       Mapping{QFontDatabase::Japanese, 128},
      Mapping{QFontDatabase::SimplifiedChinese, 134}, Mapping{QFontDatabase::Korean, 129},
      Mapping{QFontDatabase::TraditionalChinese, 136}, Mapping{QFontDatabase::Symbol, 2},
  };
  const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
  std::vector<uint8_t> charsets;
  for (const Mapping& m : kMappings) {
    if (systems.contains(m.system)) charsets.push_back(m.charset);
  }
  return charsets;
}

}  // namespace

std::vector<TEnumeratedFace> installed_faces() {
  const QStringList symbol = QFontDatabase::families(QFontDatabase::Symbol);
  std::vector<TEnumeratedFace> faces;
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isPrivateFamily(family)) continue;
    faces.push_back(TEnumeratedFace{family.toStdU16String(), symbol.contains(family) ? kSymbolCharset : kDefaultCharset});
  }
  return faces;
}

std::vector<uint8_t> charsets_of_face(const QString& family) {
  if (family.isEmpty() || !QFontDatabase::hasFamily(family)) return {};
  const QRawFont raw = QRawFont::fromFont(QFont(family));
  // The database may answer a face by another of the same family name
  // only; the table is trusted only when it is this face's.
  if (raw.isValid() && raw.familyName().compare(family, Qt::CaseInsensitive) == 0) {
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() >= kOs2CodePageRangeOffset + 4) {
      const auto bits = qFromBigEndian<quint32>(os2.constData() + kOs2CodePageRangeOffset);
      std::vector<uint8_t> charsets;
      for (int bit = 0; bit < 32; ++bit) {
        if ((bits >> bit & 1) && kCharsetOfCodePageBit[static_cast<size_t>(bit)] >= 0) {
          charsets.push_back(static_cast<uint8_t>(kCharsetOfCodePageBit[static_cast<size_t>(bit)]));
        }
      }
      if (!charsets.empty()) return charsets;
    }
  }
  return charsets_from_writing_systems(family);
}

bool is_face_installed(const std::u16string& face) {
  return !face.empty() && QFontDatabase::hasFamily(QString::fromStdU16String(face));
}

std::optional<TFaceChoice> installed_default_face(const TFontReferenceWindow& window) {
  std::optional<TFaceChoice> choice = choose_default_face_for(query_oem_code_page(), &window);
  if (choice && is_face_installed(choice->face)) return choice;
  // The code pages with a fixed face name one that is not here; the rule's
  // enumeration step (any other code page) picks among the faces that are.
  constexpr unsigned kEnumeratingCodePage = 437;
  choice = choose_default_face_for(kEnumeratingCodePage, &window);
  if (choice && is_face_installed(choice->face)) return choice;
  return std::nullopt;
}

}  // namespace corvel

// Reader icons from the freedesktop desktop entries and the icon theme.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTextStream>

#include "shell/scans/reader_icon.h"

namespace corvel {
namespace {

// The program an Exec line starts: its first word (quotes removed), past
// an "env" and its variable settings.
QString exec_program(const QString& exec) {
  QStringList words;
  QString word;
  bool quoted = false, any = false;
  for (QChar c : exec) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      any = true;
    } else if (c.isSpace() && !quoted) {
      if (any) words << word;
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words << word;
  int i = 0;
  if (i < words.size() && QFileInfo(words[i]).fileName() == QLatin1String("env")) {
    ++i;
    while (i < words.size() && words[i].contains(QLatin1Char('=')) && !words[i].startsWith(QLatin1Char('-'))) ++i;
  }
  return i < words.size() ? words[i] : QString();
}

QString resolved(const QString& program) {
  const QString found = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
  if (found.isEmpty()) return {};
  const QString canonical = QFileInfo(found).canonicalFilePath();
  return canonical.isEmpty() ? found : canonical;
}

struct DesktopEntry {
  QString exec;
  QString icon;
};

// The Exec and Icon keys of the [Desktop Entry] group.
DesktopEntry read_desktop_entry(const QString& path) {
  DesktopEntry entry;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return entry;
  QTextStream in(&file);
  bool in_group = false;
  // A desktop entry is a few lines; a huge file is not one.
  for (int lines = 0; !in.atEnd() && lines < 2000; ++lines) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      in_group = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!in_group) continue;
    if (line.startsWith(QLatin1String("Exec=")) && entry.exec.isEmpty()) entry.exec = line.mid(5);
    if (line.startsWith(QLatin1String("Icon=")) && entry.icon.isEmpty()) entry.icon = line.mid(5);
  }
  return entry;
}

// The icon files of the hicolor theme and the old pixmaps folder, for a
// desktop without a theme of its own (where fromTheme finds nothing).
QIcon icon_file_named(const QString& name) {
  QIcon icon;
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    for (const char* size : {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
      const QString file = QStringLiteral("%1/icons/hicolor/%2/apps/%3.png").arg(data, QLatin1String(size), name);
      if (QFileInfo::exists(file)) icon.addFile(file);
    }
    if (!icon.isNull()) return icon;
    for (const char* extension : {"png", "xpm"}) {
      const QString file = QStringLiteral("%1/pixmaps/%2.%3").arg(data, name, QLatin1String(extension));
      if (QFileInfo::exists(file)) return QIcon(file);
    }
  }
  return icon;
}

QIcon icon_named(const QString& name) {
  if (name.isEmpty()) return {};
  if (QFileInfo(name).isAbsolute()) return QFileInfo::exists(name) ? QIcon(name) : QIcon();
  const QIcon themed = QIcon::fromTheme(name);
  return themed.isNull() ? icon_file_named(name) : themed;
}

QIcon find_reader_icon(const QString& executable) {
  const QString target = resolved(executable);
  const QString base = QFileInfo(executable).fileName();
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const DesktopEntry entry = read_desktop_entry(it.next());
      const QString program = exec_program(entry.exec);
      if (program.isEmpty() || QFileInfo(program).fileName() != base) continue;
      if (!target.isEmpty() && resolved(program) != target) continue;
      const QIcon icon = icon_named(entry.icon);
      if (!icon.isNull()) return icon;
    }
  }
  QIcon icon = icon_named(base);
  if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
  return icon;
}

}  // namespace

QIcon reader_icon(const QString& executable) {
  if (executable.isEmpty()) return {};
  // The desktop entries do not change while the dialog is open; a reader's
  // icon is looked up once per run.
  static QHash<QString, QIcon> cache;
  auto it = cache.find(executable);
  if (it == cache.end()) it = cache.insert(executable, find_reader_icon(executable));
  return *it;
}

}  // namespace corvel

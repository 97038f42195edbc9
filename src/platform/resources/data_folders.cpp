/*
 * Turns three environment values and the installed folder into one ordered search list. The
 * environment is read in one function and handed on as a struct, so the list can be built from
 * other values as well; the last step drops repeats, for which it asks the file system.
 */
#include "platform/resources/data_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace quimbo {

DataFolderEnvironment DataFolderEnvironmentFromProcess() {
  return {qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_DATA_DIRS"), qEnvironmentVariable("HOME")};
}

QStringList WithoutRepeatedFolders(const QStringList& folders) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    const QString clean = QDir::cleanPath(folder);
    // Empty for a folder that does not exist, which is then compared by its cleaned path alone.
    const QString real = QFileInfo(clean).canonicalFilePath();
    if (seen.contains(clean) || (!real.isEmpty() && seen.contains(real))) continue;
    seen.insert(clean);
    if (!real.isEmpty()) seen.insert(real);
    out << folder;
  }
  return out;
}

QStringList QuimboDataFolders(const DataFolderEnvironment& env, const QString& installed) {
  QStringList bases;
  // When neither path is absolute, the list has no user folder.
  if (QDir::isAbsolutePath(env.xdgDataHome)) {
    bases << env.xdgDataHome;
  } else if (QDir::isAbsolutePath(env.home)) {
    bases << env.home + QStringLiteral("/.local/share");
  }
  QStringList dirs = env.xdgDataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (dirs.isEmpty()) dirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
  for (const QString& d : dirs) {
    if (QDir::isAbsolutePath(d)) bases << d;
  }
  QStringList folders;
  for (const QString& b : bases) folders << QDir::cleanPath(b + QStringLiteral("/quimbo"));
  if (!installed.isEmpty()) folders << QDir::cleanPath(installed);
  return WithoutRepeatedFolders(folders);
}

}  // namespace quimbo

// Where the program's data (language bundles, and skins in a "skins" folder below) is looked up
// besides the program's own folder: the user's and the system's data folders of the XDG base
// directory rules, then the data folder of the installed program. A user adds a skin or a
// language bundle without root by dropping it into ~/.local/share/quimbo.
#pragma once

#include <QString>
#include <QStringList>

namespace quimbo {

struct DataFolderEnvironment {
  QString xdgDataHome;  // $XDG_DATA_HOME; empty or relative: $HOME/.local/share
  QString xdgDataDirs;  // $XDG_DATA_DIRS, ':'-separated; empty: /usr/local/share:/usr/share
  QString home;         // $HOME
};

DataFolderEnvironment DataFolderEnvironmentFromProcess();

// The "quimbo" folders in lookup order: $XDG_DATA_HOME/quimbo, each $XDG_DATA_DIRS/quimbo, then
// `installed` (the installed program's data folder). Relative entries are ignored, as the base
// directory rules say; a folder reached twice (the same path, or the same folder through a
// link) is listed once, where it comes first.
QStringList QuimboDataFolders(const DataFolderEnvironment& env, const QString& installed);

// The folders in order without a second entry for one folder (by cleaned path, and by the real
// path of one that exists).
QStringList WithoutRepeatedFolders(const QStringList& folders);

}  // namespace quimbo

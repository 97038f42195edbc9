/*
 * Turns the .bmp files of a set of folders into a numbered list, puts that list behind the
 * built-in entries of a menu, and maps a chosen number back to a file. A file's command carries
 * only its position, so SelectSkinFile lists the folders again and relies on getting the same
 * order. The choice lives in skin_.file, where an empty string means the base skin; the menu reads
 * it to place the bullet, and the settings keep it as bytes.
 */
#include "face/skin_menu.h"

#include <QActionGroup>
#include <QDir>
#include <QMenu>
#include <QWidget>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "face/layout.h"
#include "face/skin_atlas.h"
#include "platform/resources/data_folders.h"
#include "platform/resources/file_names.h"

#ifndef QUIMBO_DATA_DIR_FROM_BIN
#define QUIMBO_DATA_DIR_FROM_BIN "../share/quimbo"
#endif

namespace quimbo {

namespace {
constexpr QPoint kMenuAnchor(210, 20);
}  // namespace

QStringList SkinFolders(const QString& programDir) {
  // cleanPath folds the "..": with the default define, /usr/bin becomes /usr/share/quimbo.
  const QString installed = QDir::cleanPath(programDir + QStringLiteral("/") + QStringLiteral(QUIMBO_DATA_DIR_FROM_BIN));
  QStringList folders{programDir};
  for (const QString& data : QuimboDataFolders(DataFolderEnvironmentFromProcess(), installed)) folders << data + QStringLiteral("/skins");
  return WithoutRepeatedFolders(folders);
}

std::vector<SkinFileEntry> ListSkinFiles(const QStringList& folders) {
  struct Found {
    std::string name;  // bytes, as the folder has them
    int folder;
    std::string path;
  };
  std::vector<Found> found;
  // One folder named twice (or through a link) would list each of its skins twice.
  const QStringList unique = WithoutRepeatedFolders(folders);
  for (int f = 0; f < unique.size(); ++f) {
    // Read as bytes: Qt's own listing leaves out a name that is not valid UTF-8.
    const std::string folder = NameBytes(unique[f]);
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir) continue;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.front() == '.') continue;  // hidden, as Qt's listing had it
      // Letter case of the extension does not matter, as on the platform the skins come from.
      if (name.size() <= 4 || QByteArray::fromStdString(name.substr(name.size() - 4)).toLower() != ".bmp") continue;
      const std::string path = folder + "/" + name;
      struct stat st {};
      // stat follows links, so a link to a regular file is listed, while a folder named x.bmp or a
      // dangling link is not.
      if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back({name, f, path});
    }
    ::closedir(dir);
  }
  // readdir promises no order, so the positions behind the commands come from this sort. Names
  // compare as bytes, which puts B.bmp before a.bmp; equal names go by the order of their folders.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.name != b.name ? a.name < b.name : a.folder < b.folder;
  });
  std::vector<SkinFileEntry> files;
  for (const Found& f : found) {
    // The cap comes after the sort, so which files are kept does not depend on readdir either.
    if (int(files.size()) == kMaxSkinFiles) break;
    files.push_back({NameFromBytes(f.path), QString::fromUtf8(f.name.substr(0, f.name.size() - 4))});
  }
  return files;
}

std::vector<SkinMenuItem> BuildSkinMenu(const ResourceModule& module, const std::vector<SkinFileEntry>& files,
                                        const QString& skinFile) {
  std::optional<std::vector<MenuItem>> own = module.Menu(kMenuSkin);
  if (!own) own = ResourceModule::Program().Menu(kMenuSkin);
  std::vector<SkinMenuItem> items;
  for (const MenuItem& m : own.value_or(std::vector<MenuItem>{})) items.push_back({uint32_t(m.command), m.text, m.separator, false});
  // Files begin at this index: after 3 fixed items, file 2 is item 5 and carries
  // ID_SKIN_FILE_FIRST + 2.
  const size_t fixed = items.size();
  int marked = -1;
  for (size_t i = 0; i < files.size(); ++i) {
    items.push_back({ID_SKIN_FILE_FIRST + uint32_t(i), files[i].title, false, false});
    if (marked < 0 && !skinFile.isEmpty() && files[i].path == skinFile) marked = int(fixed + i);
  }
  if (skinFile.isEmpty()) {
    if (!items.empty()) items[0].checked = true;
  } else if (marked >= 0) {
    items[size_t(marked)].checked = true;
  }
  return items;
}

void SkinMenu::AddSkinItems(QMenu* menu) const {
  if (!host_.view || !host_.folders) return;
  const std::vector<SkinMenuItem> items = BuildSkinMenu(skin_.module, ListSkinFiles(host_.folders()), skin_.file);
  // The group belongs to the menu and goes with it. Being exclusive, it lets at most one item
  // carry the bullet, across the separators too.
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  for (const SkinMenuItem& item : items) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.text);
    action->setData(item.command);
    action->setCheckable(true);
    action->setChecked(item.checked);
    group->addAction(action);
    // The lambda holds copies and no pointer to this object, and with the view as context the
    // connection ends when the view is destroyed. The queued call returns to the event loop before
    // the command runs, so the command does not run inside the menu's own click handling.
    QObject::connect(action, &QAction::triggered, host_.view, [send = host_.command, view = host_.view, word = item.command] {
      if (send) QMetaObject::invokeMethod(view, [send, word] { send(word); }, Qt::QueuedConnection);
    });
  }
}

void SkinMenu::ShowSkinMenu() {
  if (!host_.view || !host_.folders) return;
  // The popup runs in the program's own event loop; it is destroyed when it closes.
  auto* menu = new QMenu(host_.view);
  menu->setObjectName(QStringLiteral("skinMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  AddSkinItems(menu);
  menu->popup(host_.view->mapToGlobal(kMenuAnchor));
}

void SkinMenu::SelectBaseSkin() {
  skin_.file.clear();
  if (host_.invalidateFace) host_.invalidateFace();
}

// n counts from 0 in a list made afresh here; a number outside it leaves the skin as it is and
// asks for no repaint.
void SkinMenu::SelectSkinFile(int n) {
  if (!host_.folders || n < 0) return;
  const std::vector<SkinFileEntry> files = ListSkinFiles(host_.folders());
  if (n >= int(files.size())) return;
  skin_.file = files[size_t(n)].path;
  if (host_.invalidateFace) host_.invalidateFace();
}

// Any failure of stat clears the choice, so a file in a folder that cannot be reached counts as
// missing too. No repaint is asked for here.
void SkinMenu::DropMissingSkinFile() {
  struct stat st {};
  if (::stat(NameBytes(skin_.file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) skin_.file.clear();
}

void SkinMenu::LoadSettings(const SettingsSection& settings) {
  skin_.file = NameFromBytes(settings.ReadString("Skin_File"));  // any bytes, also a name that is no UTF-8
}

void SkinMenu::SaveSettings(SettingsSection& settings) const {
  settings.WriteString("Skin_File", NameBytes(skin_.file));
}

}  // namespace quimbo

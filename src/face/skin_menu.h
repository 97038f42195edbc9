// The skin menu: the built-in skin and the .bmp files of the program's folder (and, for an
// installed program, of its installed skins folder) as a popup menu, and the skin commands it
// sends. The list is made anew for every menu and every command, in one stable order (by file
// name, then folder), so the menu and the command agree. Owned by the view, which runs these from
// its command table. UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "face/skin_atlas.h"
#include "platform/profile/settings_section.h"
#include "platform/resources/resource_module.h"

class QMenu;
class QWidget;

namespace quimbo {

constexpr int kMaxSkinFiles = 1000;  // commands 64000 to 64999

struct SkinFileEntry {
  QString path;   // folder, '/', file name
  QString title;  // the file name without ".bmp"
};

// The folders searched: the program's own, then the "skins" folder of each data folder
// (platform/resources/data_folders.h), each once.
QStringList SkinFolders(const QString& programDir);

// The .bmp files (any letter case) directly in the folders, by file name then folder; the first
// kMaxSkinFiles.
std::vector<SkinFileEntry> ListSkinFiles(const QStringList& folders);

struct SkinMenuItem {
  uint32_t command = 0;  // 0 for a separator
  QString text;
  bool separator = false;
  bool checked = false;  // the radio bullet
};

// Menu 145's first popup from module (the program's own where the module has none), then one item
// per file. The bullet: on "Base Skin" (position 0) when skinFile is empty, on the file whose path
// equals skinFile byte for byte otherwise, on nothing when no listed path equals it.
std::vector<SkinMenuItem> BuildSkinMenu(const ResourceModule& module, const std::vector<SkinFileEntry>& files,
                                        const QString& skinFile);

class SkinMenu {
 public:
  struct Host {
    QWidget* view = nullptr;                // owns the popup; the anchor is in its coordinates
    std::function<QStringList()> folders;   // where the skin files are listed from
    std::function<void()> invalidateFace;   // the face paint that shows a new skin at once
    std::function<void(uint32_t)> command;  // a chosen item's command, posted as the menu closes
  };

  SkinMenu() = default;
  explicit SkinMenu(Host host) : host_(std::move(host)) {}

  // Command cases: the menu (opened and left to the event loop), the base skin, skin file n of
  // the list.
  void ShowSkinMenu();
  void SelectBaseSkin();
  void SelectSkinFile(int n);

  // The skin menu's items appended to `menu` (the face's own menu carries them too); a chosen
  // one reaches the view as its command once the menu has closed.
  void AddSkinItems(QMenu* menu) const;

  // The skin in use; its module is the menu's too (menu 145).
  SkinState& Skin() { return skin_; }
  const SkinState& Skin() const { return skin_; }
  // A start-up step: a chosen file that is no longer a file gives the base skin.
  void DropMissingSkinFile();
  // The Skin_File key: the chosen file's path as bytes, empty for the base skin.
  void LoadSettings(const SettingsSection& settings);
  void SaveSettings(SettingsSection& settings) const;

 private:
  Host host_;
  SkinState skin_;
};

}  // namespace quimbo

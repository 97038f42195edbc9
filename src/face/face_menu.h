// The face's own menu, opened by a right-click anywhere on the face: Open…, Add…, Load list…,
// Save list…, the skins (the skin button's items), the output device, About and Quit. The
// entries that stand for a face button send that button's command, so they do exactly what the
// button does; the output device and About are the menu's own. Texts come from the resource
// module (a language bundle without them serves the program's own). Owned by the view. UI
// thread only.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/resources/resource_module.h"

class QMenu;
class QWidget;

namespace quimbo {

class SkinMenu;

// String ids of the menu's texts.
constexpr int kStringMenuOpen = 61240;
constexpr int kStringMenuAdd = 61241;
constexpr int kStringMenuLoadList = 61242;
constexpr int kStringMenuSaveList = 61243;
constexpr int kStringMenuSkins = 61229;  // the skin button's own text
constexpr int kStringMenuOutputDevice = 61244;
constexpr int kStringMenuDefaultDevice = 61245;
constexpr int kStringMenuAbout = 61246;
constexpr int kStringMenuQuit = 61247;
constexpr int kStringAboutSummary = 61248;
constexpr int kStringAboutBuiltWith = 61249;

// The About box's text: name and version, what the program does, the libraries it is built on.
QString AboutText(const ResourceModule& module);

class FaceMenu {
 public:
  struct Host {
    QWidget* view = nullptr;  // owns the popup
    const ResourceModule* resourceModule = nullptr;
    const SkinMenu* skins = nullptr;
    std::function<void(uint32_t)> command;  // a chosen button entry's command, after the menu closed
    // The output devices by name; the chosen one (empty: the system's default); a choice.
    std::function<std::vector<std::string>()> outputDevices;
    std::function<std::string()> chosenDevice;
    std::function<void(const std::string&)> chooseDevice;
  };

  FaceMenu() = default;
  explicit FaceMenu(Host host) : host_(std::move(host)) {}

  // Opens the menu at `globalPoint` and leaves it to the event loop; it is destroyed when it
  // closes.
  void ShowFaceMenu(QPoint globalPoint);
  // The About box, shown without a nested event loop.
  void ShowAbout();

 private:
  QString Text(int id) const;
  void AddCommand(QMenu* menu, int textId, uint32_t command) const;
  void AddDevices(QMenu* menu) const;

  Host host_;
};

}  // namespace quimbo

// The skin menu: the menu of skin files in the program's folder and the skin commands it sends.
// Owned by the view, which runs these from its command table. UI thread only.
#pragma once

namespace quimbo {

class SkinMenu {
 public:
  // Command cases: the menu, the base skin, skin file n of the menu.
  void ShowSkinMenu();
  void SelectBaseSkin();
  void SelectSkinFile(int n);
};

}  // namespace quimbo

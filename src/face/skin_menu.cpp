#include "face/skin_menu.h"

namespace quimbo {

void SkinMenu::ShowSkinMenu() {}
void SkinMenu::SelectBaseSkin() {}
void SkinMenu::SelectSkinFile(int) {}

}  // namespace quimbo

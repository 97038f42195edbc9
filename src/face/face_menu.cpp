/*
 * Builds the face's popup menu and its About box. Neither runs a nested event loop: both are heap
 * objects that delete themselves on closing. A chosen entry does not act inside its triggered
 * signal but queues a call on the view, so the action runs once control is back in the event loop.
 */
#include "face/face_menu.h"

#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

#include "face/layout.h"
#include "face/skin_menu.h"

#ifndef QUIMBO_VERSION_TEXT
#define QUIMBO_VERSION_TEXT ""
#endif
#ifndef QUIMBO_LIBRARIES_TEXT
#define QUIMBO_LIBRARIES_TEXT ""
#endif

namespace quimbo {

namespace {
// An absent module and an empty string are treated alike: the program's own text is used.
QString TextOf(const ResourceModule* module, int id) {
  const QString text = module ? module->String(id) : QString();
  return text.isEmpty() ? ResourceModule::Program().String(id) : text;
}
}  // namespace

QString AboutText(const ResourceModule& module) {
  QString libraries = QStringLiteral(QUIMBO_LIBRARIES_TEXT);
  // qVersion() reports the Qt library loaded at run time, which can differ from the one compiled
  // against.
  libraries.replace(QStringLiteral("@QT_RUNTIME@"), QString::fromLatin1(qVersion()));
  // All five texts go into one arg call, which substitutes in a single pass, so a "%1" inside a
  // text or library list is left as it is.
  return QStringLiteral("%1 %2\n%3\n\n%4: %5")
      .arg(TextOf(&module, kStringTitle), QStringLiteral(QUIMBO_VERSION_TEXT), TextOf(&module, kStringAboutSummary),
           TextOf(&module, kStringAboutBuiltWith), libraries);
}

QString FaceMenu::Text(int id) const { return TextOf(host_.resourceModule, id); }

void FaceMenu::AddCommand(QMenu* menu, int textId, uint32_t command) const {
  QAction* action = menu->addAction(Text(textId));
  action->setData(command);
  // The lambda holds copies of the callback and the view, not this object. With the view as
  // context, both the connection and a call still queued are dropped if the view is destroyed.
  QObject::connect(action, &QAction::triggered, host_.view, [send = host_.command, view = host_.view, command] {
    if (send) QMetaObject::invokeMethod(view, [send, command] { send(command); }, Qt::QueuedConnection);
  });
}

void FaceMenu::AddDevices(QMenu* menu) const {
  const std::vector<std::string> devices = host_.outputDevices ? host_.outputDevices() : std::vector<std::string>{};
  const std::string chosen = host_.chosenDevice ? host_.chosenDevice() : std::string();
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  auto add = [&](const QString& text, const std::string& name) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    // The default entry carries the empty name, so it is checked when no device is chosen. A
    // chosen device that is not in the list leaves every entry unchecked.
    action->setChecked(name == chosen);
    group->addAction(action);
    QObject::connect(action, &QAction::triggered, host_.view, [choose = host_.chooseDevice, view = host_.view, name] {
      if (choose) QMetaObject::invokeMethod(view, [choose, name] { choose(name); }, Qt::QueuedConnection);
    });
  };
  add(Text(kStringMenuDefaultDevice), std::string());
  if (!devices.empty()) menu->addSeparator();
  for (const std::string& name : devices) add(QString::fromStdString(name), name);
}

void FaceMenu::ShowFaceMenu(QPoint globalPoint) {
  if (!host_.view) return;
  auto* menu = new QMenu(host_.view);
  menu->setObjectName(QStringLiteral("faceMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  AddCommand(menu, kStringMenuOpen, ID_BTN_OPEN);
  AddCommand(menu, kStringMenuAdd, ID_BTN_PL_ADD);
  AddCommand(menu, kStringMenuLoadList, ID_BTN_PL_LOAD);
  AddCommand(menu, kStringMenuSaveList, ID_BTN_PL_SAVE);
  menu->addSeparator();
  QMenu* skins = menu->addMenu(Text(kStringMenuSkins));
  skins->setObjectName(QStringLiteral("faceMenuSkins"));
  if (host_.skins) host_.skins->AddSkinItems(skins);
  QMenu* devices = menu->addMenu(Text(kStringMenuOutputDevice));
  devices->setObjectName(QStringLiteral("faceMenuDevices"));
  AddDevices(devices);
  menu->addSeparator();
  QAction* about = menu->addAction(Text(kStringMenuAbout));
  // Unlike the other entries this one captures this, so the FaceMenu must stay in place, neither
  // moved nor destroyed, until the queued call has run.
  QObject::connect(about, &QAction::triggered, host_.view, [this] {
    QMetaObject::invokeMethod(host_.view, [this] { ShowAbout(); }, Qt::QueuedConnection);
  });
  AddCommand(menu, kStringMenuQuit, ID_BTN_POWER);
  // popup returns at once, so the menu must outlive this function; WA_DeleteOnClose frees it and,
  // with it, its submenus and actions.
  menu->popup(globalPoint);
}

void FaceMenu::ShowAbout() {
  if (!host_.view || !host_.resourceModule) return;
  auto* box = new QMessageBox(QMessageBox::Information, Text(kStringMenuAbout), AboutText(*host_.resourceModule),
                              QMessageBox::Ok, host_.view);
  box->setObjectName(QStringLiteral("aboutBox"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace quimbo

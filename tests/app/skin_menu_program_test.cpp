// The skin menu through the whole program (offscreen): the Change skin key opens a real popup at
// face point (210, 20) with the bullet on the skin in use, and a choice repaints the face from the
// chosen file at once.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

#include "app/pelorix_app.h"
#include "face/face_button.h"

namespace quimbo {
namespace {

struct SeenMenu {
  QPoint at;
  QStringList texts;  // separators as "-"
  int checked = -1;   // position
};

class SkinMenuProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // Three skins: the generator's two and the built-in look under a third name.
    ASSERT_TRUE(QFile::copy(SKIN_DIR "/Walnut.bmp", folder.filePath("Walnut.bmp")));
    ASSERT_TRUE(QFile::copy(SKIN_DIR "/Ivory.bmp", folder.filePath("Ivory.bmp")));
    ASSERT_TRUE(QFile::copy(SKIN_DIR "/Walnut.bmp", folder.filePath("Dark.bmp")));
    CPelorixApp::Options options;
    options.skinFolders = {folder.path()};
    ASSERT_TRUE(app.InitInstance(options));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Frame()));
    QApplication::processEvents();
  }

  // Presses Change skin, reads the popup and picks the item with text `choose` (or closes it).
  SeenMenu OpenMenu(const QString& choose) {
    SeenMenu seen;
    app.View()->OnCommand(ID_BTN_SKIN);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      ADD_FAILURE() << "no popup menu";
      return seen;
    }
    QPointer<QMenu> open = menu;
    seen.at = menu->pos();
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
      seen.texts << (actions[i]->isSeparator() ? QStringLiteral("-") : actions[i]->text());
      if (actions[i]->isChecked()) seen.checked = i;
    }
    QAction* pick = nullptr;
    for (QAction* a : actions)
      if (!choose.isEmpty() && !a->isSeparator() && a->text() == choose) pick = a;
    if (pick) {
      menu->setActiveAction(pick);
      QTest::keyClick(menu, Qt::Key_Return);
    } else {
      menu->close();
    }
    QApplication::processEvents();  // the posted command
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull()) << "the menu is gone once it closed";
    return seen;
  }
  QImage Face() const { return app.View()->WindowSurface().Image().copy(0, 0, kFaceWidth, kFaceHeight); }
  static QImage FaceOf(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_RGB32).copy(0, 0, kFaceWidth, kFaceHeight);
  }

  QTemporaryDir folder;
  CPelorixApp app;
};

TEST_F(SkinMenuProgram, TheMenuListsTheFilesAndAChoiceRepaintsAtOnce) {
  SeenMenu seen = OpenMenu(QStringLiteral("Ivory"));
  EXPECT_EQ(seen.at, app.View()->mapToGlobal(QPoint(210, 20)));
  EXPECT_EQ(seen.texts, (QStringList{"Base Skin", "-", "Dark", "Ivory", "Walnut"}));
  EXPECT_EQ(seen.checked, 0) << "the built-in skin is in use";

  EXPECT_EQ(app.View()->Skins().Skin().file, folder.filePath("Ivory.bmp"));
  app.View()->repaint();  // the face paint the choice asked for
  EXPECT_EQ(Face(), FaceOf(folder.filePath("Ivory.bmp")));
  const ButtonRow& play = ButtonLayout[ID_BTN_PLAY - 1000];
  EXPECT_EQ(app.View()->FaceButton(ID_BTN_PLAY)->grab().toImage().convertToFormat(QImage::Format_RGB32),
            FaceOf(folder.filePath("Ivory.bmp")).copy(play.x, play.y, play.w, play.h))
      << "the keys show the new skin too";

  seen = OpenMenu(QString());
  EXPECT_EQ(seen.checked, 3) << "the bullet on the second file";

  seen = OpenMenu(QStringLiteral("Base Skin"));
  EXPECT_TRUE(app.View()->Skins().Skin().file.isEmpty());
  app.View()->repaint();
  EXPECT_EQ(Face(), ResourceModule::Program().Bitmap(kBitmapAtlas).convertToFormat(QImage::Format_RGB32).copy(0, 0, kFaceWidth, kFaceHeight));
}

}  // namespace
}  // namespace quimbo

// The skin menu through the whole program (offscreen): the Change skin key opens a real popup at
// face point (210, 20) with the bullet on the skin in use, and a choice repaints the face from the
// chosen file at once.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
  void TearDown() override { skinFile.clear(); }

  // Presses Change skin, reads the popup and picks the item with text `choose` (or closes it).
  SeenMenu OpenMenu(const QString& choose) {
    SeenMenu seen;
    QTimer::singleShot(50, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) menu = app.View()->findChild<QMenu*>(QStringLiteral("skinMenu"));
      if (!menu) {
        ADD_FAILURE() << "no popup menu";
        return;
      }
      seen.at = menu->pos();
      const QList<QAction*> actions = menu->actions();
      for (int i = 0; i < actions.size(); ++i) {
        seen.texts << (actions[i]->isSeparator() ? QStringLiteral("-") : actions[i]->text());
        if (actions[i]->isChecked()) seen.checked = i;
      }
      for (QAction* a : actions) {
        if (!choose.isEmpty() && !a->isSeparator() && a->text() == choose) {
          menu->setActiveAction(a);
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
      }
      menu->close();
    });
    app.View()->OnCommand(ID_BTN_SKIN);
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

  EXPECT_EQ(skinFile, folder.filePath("Ivory.bmp"));
  app.View()->repaint();  // the face paint the choice asked for
  EXPECT_EQ(Face(), FaceOf(folder.filePath("Ivory.bmp")));
  const ButtonRow& play = ButtonLayout[ID_BTN_PLAY - 1000];
  EXPECT_EQ(faceButtons[ID_BTN_PLAY - 1000]->grab().toImage().convertToFormat(QImage::Format_RGB32),
            FaceOf(folder.filePath("Ivory.bmp")).copy(play.x, play.y, play.w, play.h))
      << "the keys show the new skin too";

  seen = OpenMenu(QString());
  EXPECT_EQ(seen.checked, 3) << "the bullet on the second file";

  seen = OpenMenu(QStringLiteral("Base Skin"));
  EXPECT_TRUE(skinFile.isEmpty());
  app.View()->repaint();
  EXPECT_EQ(Face(), ResourceModule::Program().Bitmap(kBitmapAtlas).convertToFormat(QImage::Format_RGB32).copy(0, 0, kFaceWidth, kFaceHeight));
}

}  // namespace
}  // namespace quimbo

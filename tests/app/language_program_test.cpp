// The interface language through the whole program (offscreen): a German environment with the
// German bundle shows the German face and tooltips; a file under the bundle's name that is no
// bundle leaves the program's own.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/pelorix_app.h"
#include "face/face_button.h"
#include "face/skin_menu.h"
#include "face/tooltip.h"

namespace quimbo {
namespace {

// Starts the whole program in a German environment and checks what the user then sees. Each test
// first puts a file named quimbo0407.dll into the one bundle folder handed to InitInstance and
// only then calls Start, because the file has to be there when the program looks for it. The
// tooltip and face helpers read the running view, so they need Start to have shown the window. The
// locale variables are replaced before each test and restored after it.
class LanguageProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      // Values are kept in the order of this list; TearDown pairs them by index with the same four
      // names.
      saved.append(qgetenv(name));
      qunsetenv(name);
    }
    qputenv("LANG", "de_DE.UTF-8");
  }
  void TearDown() override {
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // A null array means the variable was not set, so it is removed again instead of being set to
    // an empty text.
    for (int i = 0; i < 4; ++i) saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
  }
  void Start() {
    CPelorixApp::Options options;
    options.languageBundleFolders = {folder.path()};
    ASSERT_TRUE(app.InitInstance(options));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Frame()));
    QApplication::processEvents();
  }
  QImage Face() const { return app.View()->WindowSurface().Image().copy(0, 0, kFaceWidth, kFaceHeight); }
  QString Tip(uint32_t id) const {
    // The table starts at identifier 1000, and the point below is the button's centre in its own
    // coordinates.
    const ButtonRow& row = ButtonLayout[id - 1000];
    return app.View()->ToolTip()->TextAt(app.View()->FaceButton(id), QPoint(row.w / 2, row.h / 2));
  }

  // Members are destroyed in reverse order, so app goes first, while its bundle folder still
  // exists.
  QTemporaryDir folder;
  QList<QByteArray> saved;
  CPelorixApp app;
};

TEST_F(LanguageProgram, GermanBundleGivesTheGermanFaceAndTooltips) {
  ASSERT_TRUE(QFile::copy(GERMAN_BUNDLE, folder.filePath("quimbo0407.dll")));
  Start();
  const ResourceModule& module = app.View()->Module();
  ASSERT_FALSE(module.IsProgram());
  EXPECT_EQ(Tip(ID_BTN_POWER), QString::fromUtf8("Ausschalten"));
  EXPECT_EQ(Tip(ID_BTN_SKIN), QString::fromUtf8("Skin wechseln"));
  EXPECT_EQ(app.View()->ToolTip()->TextAt(app.View(), QPoint(155, 30)), QString::fromUtf8("Lautstärke"));
  const QImage german = module.Bitmap(kBitmapAtlas);
  ASSERT_EQ(german.size(), QSize(kAtlasWidth, kAtlasHeight));
  // QImage equality compares the pixel format too, hence the conversion to RGB32 before the cut.
  EXPECT_EQ(Face(), german.convertToFormat(QImage::Format_RGB32).copy(0, 0, kFaceWidth, kFaceHeight));
  EXPECT_NE(Face(), ResourceModule::Program().Bitmap(kBitmapAtlas).convertToFormat(QImage::Format_RGB32).copy(0, 0, kFaceWidth, kFaceHeight))
      << "the German atlas has words of its own";
  EXPECT_EQ(BuildSkinMenu(module, {}, QString()).front().text, "Standard-Skin") << "the skin menu of the bundle";
  EXPECT_EQ(app.Frame()->windowTitle(), "Quimbo") << "the title is always the program's own";
}

TEST_F(LanguageProgram, AProgramFileUnderTheBundleNameIsRefused) {
  // The link leads to the running test's own executable, a real file without bundle contents.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/proc/self/exe"), folder.filePath("quimbo0407.dll")));
  ::testing::internal::CaptureStderr();
  Start();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("quimbo0407.dll is no language bundle"), std::string::npos) << err;
  EXPECT_TRUE(app.View()->Module().IsProgram());
  EXPECT_EQ(Tip(ID_BTN_POWER), "Power");
  EXPECT_EQ(Face(), ResourceModule::Program().Bitmap(kBitmapAtlas).convertToFormat(QImage::Format_RGB32).copy(0, 0, kFaceWidth, kFaceHeight));
}

// The field report: the German bundle with byte 24 (the first entry's size) set to 0xCB made
// every start read past the bundle. It is refused with one line; the program's own serves.
TEST_F(LanguageProgram, ABundleWhoseEntrySizeRunsPastItsEndIsRefused) {
  QFile good(QStringLiteral(GERMAN_BUNDLE));
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  QByteArray bytes = good.readAll();
  bytes[24] = char(0xCB);
  QFile bad(folder.filePath("quimbo0407.dll"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly) && bad.write(bytes) == bytes.size());
  // Closing flushes the buffered bytes, so the program reads the complete file.
  bad.close();
  ::testing::internal::CaptureStderr();
  Start();
  const std::string err = ::testing::internal::GetCapturedStderr();
  const size_t said = err.find("quimbo0407.dll is no language bundle");
  EXPECT_NE(said, std::string::npos) << err;
  // Searching from one past the first hit finds a second mention of the file.
  EXPECT_EQ(err.find("quimbo0407.dll", said + 1), std::string::npos) << "one line\n" << err;
  EXPECT_TRUE(app.View()->Module().IsProgram());
  EXPECT_EQ(Tip(ID_BTN_POWER), "Power");
}

}  // namespace
}  // namespace quimbo

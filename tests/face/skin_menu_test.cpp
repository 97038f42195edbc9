// The skin menu's list and items, without the view: which files, in which order, under which
// texts, with the bullet where, and what the skin commands change.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include "face/layout.h"
#include "face/skin_atlas.h"
#include "face/skin_menu.h"
#include "platform/resources/file_names.h"

namespace quimbo {
namespace {

// Gives each test two fresh folders, removed with their contents when the fixture goes, so
// listings hold nothing but what the test put there.
class SkinFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(a.isValid() && b.isValid()); }
  // Creates an empty file, which is enough for listing because only the name counts there. A
  // failed ASSERT leaves Touch alone, not the calling test, which runs on with the failure
  // recorded.
  static void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  }
  QTemporaryDir a, b;
};

TEST_F(SkinFiles, BitmapsAreListedByNameThenFolder) {
  // Two of the six names should be left out for ending in .txt and one for having no dot before
  // bmp. Aqua.BMP stays in, so the extension is matched without regard to letter case.
  for (const char* name : {"Walnut.bmp", "Dark.bmp", "Aqua.BMP", "notes.txt", "bmp", "Dark.bmp.txt"}) Touch(a.filePath(name));
  ASSERT_TRUE(QDir(a.path()).mkdir("Inner.bmp"));  // a folder, not a file
  Touch(b.filePath("Dark.bmp"));
  Touch(b.filePath("Beige.bmp"));
  const std::vector<SkinFileEntry> files = ListSkinFiles({a.path(), b.path()});
  // Both Dark.bmp files are kept, since the same title in two folders is no duplicate.
  // QTemporaryDir picks random names, so a before b must come from the order of the folders passed
  // in, not from comparing their paths.
  const std::vector<std::pair<QString, QString>> expected = {
      {a.filePath("Aqua.BMP"), "Aqua"}, {b.filePath("Beige.bmp"), "Beige"}, {a.filePath("Dark.bmp"), "Dark"},
      {b.filePath("Dark.bmp"), "Dark"}, {a.filePath("Walnut.bmp"), "Walnut"},
  };
  ASSERT_EQ(files.size(), expected.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].path, expected[i].first);
    EXPECT_EQ(files[i].title, expected[i].second);
  }
  EXPECT_TRUE(ListSkinFiles({b.filePath("missing"), QString()}).empty());
}

// A skin named in another encoding than UTF-8 (a Latin-1 "café") is listed under a readable title
// and opens from its own bytes.
TEST_F(SkinFiles, ANameThatIsNoUtf8IsListedAndOpens) {
  // The name is put together as bytes because a lone 0xE9 is not valid UTF-8 and would not survive
  // a plain conversion to QString.
  const std::string folder = NameBytes(a.path());
  const std::string latin1 = folder + "/caf\xe9.bmp";
  QImage skin(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  skin.fill(QColor(10, 200, 30));
  QByteArray bmp;
  QBuffer buffer(&bmp);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && skin.save(&buffer, "BMP"));
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is listed and loaded.
  std::ofstream(latin1, std::ios::binary) << bmp.toStdString();
  Touch(a.filePath("Aqua.bmp"));
  const std::vector<SkinFileEntry> files = ListSkinFiles({a.path()});
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].title, "Aqua");
  EXPECT_EQ(files[1].title, QString::fromUtf8("caf\xe9"));  // U+FFFD for the byte, to read
  // The title may lose the byte, but the path must turn back into exactly the bytes on disk, or
  // the file could not be opened.
  EXPECT_EQ(NameBytes(files[1].path), latin1);
  EXPECT_EQ(LoadAtlas(files[1].path, ResourceModule::Program()).pixel(5, 5), skin.pixel(5, 5));
}

TEST_F(SkinFiles, AtMostAThousandAreListed) {
  // Zero padding to four digits makes name order equal number order: skin0000 to skin0999 are kept
  // and the five after them are cut off.
  for (int i = 0; i < kMaxSkinFiles + 5; ++i) Touch(a.filePath(QStringLiteral("skin%1.bmp").arg(i, 4, 10, QLatin1Char('0'))));
  const std::vector<SkinFileEntry> files = ListSkinFiles({a.path()});
  ASSERT_EQ(files.size(), size_t(kMaxSkinFiles));
  EXPECT_EQ(files.back().title, "skin0999");
  const std::vector<SkinMenuItem> items = BuildSkinMenu(ResourceModule::Program(), files, QString());
  // File commands are numbered upwards from ID_SKIN_FILE_FIRST, so the thousandth file, index 999,
  // gets 64000 + 999.
  EXPECT_EQ(items.back().command, 64999u);
}

TEST_F(SkinFiles, TheBulletMarksTheSkinInUse) {
  for (const char* name : {"Aqua.bmp", "Dark.bmp", "Ivory.bmp"}) Touch(a.filePath(name));
  const std::vector<SkinFileEntry> files = ListSkinFiles({a.path()});
  struct Case {
    QString skin;
    int bullet;  // position, -1: none
  };
  // Base Skin is at position 0, the separator at 1 and the files start at 2, so Dark, the second
  // file, is at 3. The whole path is compared, so a file of the same name in another folder gets
  // no bullet.
  const Case cases[] = {
      {QString(), 0},
      {a.filePath("Dark.bmp"), 3},
      {a.filePath("Ivory.bmp"), 4},
      {a.filePath("dark.bmp"), -1},          // another letter case is another path
      {QStringLiteral("/elsewhere/Dark.bmp"), -1},
  };
  for (const Case& c : cases) {
    const std::vector<SkinMenuItem> items = BuildSkinMenu(ResourceModule::Program(), files, c.skin);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].command, uint32_t(ID_SKIN_BASE));
    EXPECT_EQ(items[0].text, "Base Skin");
    EXPECT_TRUE(items[1].separator);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(items[size_t(2 + i)].command, uint32_t(ID_SKIN_FILE_FIRST) + uint32_t(i));
      EXPECT_EQ(items[size_t(2 + i)].text, files[size_t(i)].title);
    }
    // Checks all five positions, so a second bullet fails as well, and -1 demands that there is
    // none.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(items[size_t(i)].checked, i == c.bullet) << qPrintable(c.skin) << " at " << i;
  }
  const std::vector<SkinMenuItem> none = BuildSkinMenu(ResourceModule::Program(), {}, QString());
  ASSERT_EQ(none.size(), 2u) << "only Base Skin and the separator";
}

TEST_F(SkinFiles, ABundleServesItsOwnMenuText) {
  std::optional<ResourceModule> german = ResourceModule::LoadBundle(GERMAN_BUNDLE);
  ASSERT_TRUE(german);
  const std::vector<SkinMenuItem> items = BuildSkinMenu(*german, {}, QString());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "Standard-Skin");
  EXPECT_EQ(items[0].command, uint32_t(ID_SKIN_BASE));
  // The module object is still used after Release, and the menu must then fall back to the
  // program's text rather than come out empty.
  german->Release();
  // A bundle without menu 145 serves the program's.
  EXPECT_EQ(BuildSkinMenu(*german, {}, QString())[0].text, "Base Skin");
}

TEST_F(SkinFiles, SkinCommandsChooseByNumberAndRepaint) {
  for (const char* name : {"Aqua.bmp", "Dark.bmp"}) Touch(a.filePath(name));
  int repaints = 0;
  SkinMenu::Host host;
  host.folders = [&] { return QStringList{a.path()}; };
  host.invalidateFace = [&] { ++repaints; };
  SkinMenu menu(host);
  // The number is a zero-based index into the sorted list: 0 is Aqua and 1 is Dark. With two
  // files, 2 is the first index out of range.
  menu.SelectSkinFile(1);
  EXPECT_EQ(menu.Skin().file, a.filePath("Dark.bmp"));
  EXPECT_EQ(repaints, 1);
  menu.SelectSkinFile(2);  // fewer files than that: nothing changes
  menu.SelectSkinFile(999);
  EXPECT_EQ(menu.Skin().file, a.filePath("Dark.bmp"));
  EXPECT_EQ(repaints, 1);
  menu.SelectBaseSkin();
  EXPECT_TRUE(menu.Skin().file.isEmpty());
  menu.SelectBaseSkin();  // already the built-in skin: repaints, changes nothing else
  EXPECT_TRUE(menu.Skin().file.isEmpty());
  // One repaint for Dark and one for each of the two SelectBaseSkin calls; the two numbers out of
  // range add none.
  EXPECT_EQ(repaints, 3);
}

}  // namespace
}  // namespace quimbo

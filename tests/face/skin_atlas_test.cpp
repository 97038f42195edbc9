#include "face/skin_atlas.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace quimbo {
namespace {

QImage Pattern(int w, int h, int salt) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x + salt) & 0xFF, (y * 3) & 0xFF, (x ^ y ^ salt) & 0xFF));
  }
  return image;
}

QImage BuiltIn() { return LoadAtlas(QString(), ResourceModule::Program()); }

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A bitmap header that claims 100000 × 100000 pixels, followed by a few bytes.
QByteArray HugeBitmapHeader() {
  QByteArray b;
  auto u16 = [&](quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto u32 = [&](quint32 v) { u16(quint16(v & 0xFFFF)); u16(quint16(v >> 16)); };
  b.append("BM");
  u32(54 + 64);  // file size
  u32(0);
  u32(54);       // pixel data offset
  u32(40);       // info header size
  u32(100000);   // width
  u32(100000);   // height
  u16(1);
  u16(24);
  u32(0);        // no compression
  u32(0);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  b.append(QByteArray(64, '\x7f'));
  return b;
}

class SkinAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString Path(const char* name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(SkinAtlasTest, AnySkinFileGivesAFullAtlasWithTheBuiltInWhereTheSkinHasNoPixels) {
  struct Case {
    const char* name;
    std::function<bool(const QString&)> write;
    QSize skinSize;  // the part of the skin that shows; empty: the skin is unreadable
  };
  auto bmp = [](QImage image) { return [image](const QString& p) { return image.save(p, "BMP"); }; };
  const QImage exact = Pattern(300, 520, 1).convertToFormat(QImage::Format_RGB888);
  const Case cases[] = {
      {"exact-24bit.bmp", bmp(exact), {300, 520}},
      {"small-indexed.bmp", bmp(Pattern(120, 90, 2).convertToFormat(QImage::Format_Indexed8)), {120, 90}},
      {"large-32bit.bmp", bmp(Pattern(400, 600, 3).convertToFormat(QImage::Format_ARGB32)), {300, 520}},
      {"wide-short.bmp", bmp(Pattern(640, 10, 4)), {300, 10}},
      {"one-pixel.bmp", bmp(Pattern(1, 1, 5)), {1, 1}},
      {"mono.bmp", bmp(Pattern(64, 64, 6).convertToFormat(QImage::Format_Mono)), {64, 64}},
      {"png-named-bmp.bmp", [](const QString& p) { return Pattern(50, 40, 7).save(p, "PNG"); }, {50, 40}},
      {"noise.bmp", [](const QString& p) { return WriteBytes(p, QByteArray(5000, '\x5a')); }, {}},
      {"empty.bmp", [](const QString& p) { return WriteBytes(p, {}); }, {}},
      {"huge-header.bmp", [](const QString& p) { return WriteBytes(p, HugeBitmapHeader()); }, {}},
      {"header-only.bmp",
       [&](const QString& p) {
         QByteArray full;
         QBuffer buffer(&full);
         buffer.open(QIODevice::WriteOnly);
         exact.save(&buffer, "BMP");
         return WriteBytes(p, full.left(40));
       },
       {}},
  };
  const QImage builtIn = BuiltIn();
  ASSERT_EQ(builtIn.size(), QSize(kAtlasWidth, kAtlasHeight));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(c.name);
    ASSERT_TRUE(c.write(path));
    const QImage atlas = LoadAtlas(path, ResourceModule::Program());
    ASSERT_EQ(atlas.size(), QSize(kAtlasWidth, kAtlasHeight));
    ASSERT_EQ(atlas.format(), QImage::Format_RGB32);
    QImage expected = builtIn.copy();
    if (!c.skinSize.isEmpty()) {
      const QImage skin = QImage(path).convertToFormat(QImage::Format_RGB32);
      for (int y = 0; y < c.skinSize.height(); ++y) {
        for (int x = 0; x < c.skinSize.width(); ++x) expected.setPixel(x, y, skin.pixel(x, y));
      }
    }
    EXPECT_EQ(atlas, expected);
  }
}

TEST_F(SkinAtlasTest, TruncatedBitmapNeverReadsPastItsData) {
  QByteArray full;
  QBuffer buffer(&full);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(Pattern(300, 520, 9).convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"));
  for (const double part : {0.1, 0.5, 0.99}) {
    const QString path = Path("truncated.bmp");
    ASSERT_TRUE(WriteBytes(path, full.left(qsizetype(full.size() * part))));
    const QImage atlas = LoadAtlas(path, ResourceModule::Program());
    EXPECT_EQ(atlas.size(), QSize(kAtlasWidth, kAtlasHeight)) << part;
  }
}

TEST_F(SkinAtlasTest, MissingPathsAndFoldersGiveTheBuiltInAtlas) {
  const QImage builtIn = BuiltIn();
  EXPECT_EQ(LoadAtlas(Path("gone.bmp"), ResourceModule::Program()), builtIn);
  EXPECT_EQ(LoadAtlas(dir.path(), ResourceModule::Program()), builtIn);
}

TEST_F(SkinAtlasTest, ASkinChangedOnDiskShowsAtTheNextLoad) {
  const QString path = Path("skin.bmp");
  for (int salt = 10; salt < 14; ++salt) {
    // Same size and name every time: only the content differs.
    const QImage skin = Pattern(300, 520, salt);
    ASSERT_TRUE(skin.convertToFormat(QImage::Format_RGB888).save(path, "BMP"));
    EXPECT_EQ(LoadAtlas(path, ResourceModule::Program()), skin) << salt;
    EXPECT_EQ(LoadAtlas(path, ResourceModule::Program()), skin) << "cached: " << salt;
  }
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_EQ(LoadAtlas(path, ResourceModule::Program()), BuiltIn());
}

TEST_F(SkinAtlasTest, AModuleWithoutTheAtlasFallsBackToTheProgramsOwn) {
  const ResourceModule bundle = ResourceModule::AtRoot(":/testmodule/quimbo");
  ASSERT_FALSE(bundle.HasBitmap(kBitmapAtlas));
  EXPECT_EQ(LoadAtlas(QString(), bundle), BuiltIn());
}

}  // namespace
}  // namespace quimbo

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

void PutU16(QByteArray& b, qsizetype at, quint16 v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}
void PutU32(QByteArray& b, qsizetype at, quint32 v) {
  PutU16(b, at, quint16(v & 0xFFFF));
  PutU16(b, at + 2, quint16(v >> 16));
}

// A 24-bit bitmap of image with an info header, bottom-up or top-down; pixels start at 54.
QByteArray Bitmap24(const QImage& image, bool topDown) {
  const int w = image.width(), h = image.height(), stride = (w * 3 + 3) / 4 * 4;
  QByteArray b(54 + qsizetype(stride) * h, '\0');
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 2, quint32(b.size()));
  PutU32(b, 10, 54);
  PutU32(b, 14, 40);
  PutU32(b, 18, quint32(w));
  PutU32(b, 22, quint32(topDown ? -h : h));
  PutU16(b, 26, 1);
  PutU16(b, 28, 24);
  for (int y = 0; y < h; ++y) {
    const qsizetype row = 54 + qsizetype(stride) * (topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const QRgb c = image.pixel(x, y);
      b[row + 3 * x] = char(qBlue(c));
      b[row + 3 * x + 1] = char(qGreen(c));
      b[row + 3 * x + 2] = char(qRed(c));
    }
  }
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

// Where a truncated skin has no bytes the built-in atlas shows, pixel for pixel: the first rows in
// the file (the bottom of a bottom-up bitmap) are the skin's, the rest the built-in's.
TEST_F(SkinAtlasTest, TruncatedSkinShowsTheBuiltInWhereItsFileEnds) {
  const QImage skin = Pattern(kAtlasWidth, kAtlasHeight, 21);
  const QImage builtIn = BuiltIn();
  const int stride = kAtlasWidth * 3;
  struct Case {
    const char* name;
    bool topDown;
    qsizetype cut;  // bytes kept
  };
  const Case cases[] = {
      {"half, bottom-up", false, 54 + qsizetype(stride) * 260},
      {"mid-row, bottom-up", false, 54 + qsizetype(stride) * 400 + 3 * 123 + 2},
      {"one row, bottom-up", false, 54 + stride},
      {"a third, top-down", true, 54 + qsizetype(stride) * 173 + 3 * 7},
      {"headers only", false, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path("cut.bmp");
    ASSERT_TRUE(WriteBytes(path, Bitmap24(skin, c.topDown).left(c.cut)));
    const QImage atlas = LoadAtlas(path, ResourceModule::Program());
    ASSERT_EQ(atlas.size(), QSize(kAtlasWidth, kAtlasHeight));
    int skinPixels = 0, mismatches = 0;
    for (int y = 0; y < kAtlasHeight; ++y) {
      const qsizetype row = 54 + qsizetype(stride) * (c.topDown ? y : kAtlasHeight - 1 - y);
      for (int x = 0; x < kAtlasWidth; ++x) {
        const bool held = row + 3 * x + 3 <= c.cut;
        skinPixels += held;
        mismatches += atlas.pixel(x, y) != (held ? skin.pixel(x, y) : builtIn.pixel(x, y));
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(skinPixels > 0, c.cut > 54);
  }
  // The reported case: half of a skin leaves the face area (the top 250 rows) built-in.
  ASSERT_TRUE(WriteBytes(Path("cut.bmp"), Bitmap24(skin, false).left(54 + qsizetype(stride) * 260)));
  const QImage half = LoadAtlas(Path("cut.bmp"), ResourceModule::Program());
  EXPECT_EQ(half.copy(0, 0, kFaceWidth, kFaceHeight), builtIn.copy(0, 0, kFaceWidth, kFaceHeight));
  EXPECT_EQ(half.copy(0, 260, kAtlasWidth, 260), skin.copy(0, 260, kAtlasWidth, 260));
}

// An 8-bit run-length coded skin: 4 rows of 300, each two runs; cut inside the third row.
TEST_F(SkinAtlasTest, TruncatedRunLengthSkinKeepsTheRunsItHolds) {
  QByteArray b(54 + 256 * 4, '\0');
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 10, quint32(b.size()));
  PutU32(b, 14, 40);
  PutU32(b, 18, 300);
  PutU32(b, 22, 4);
  PutU16(b, 26, 1);
  PutU16(b, 28, 8);
  PutU32(b, 30, 1);  // run-length, 8 bits
  for (int i = 0; i < 256; ++i) PutU32(b, 54 + 4 * i, quint32(qRgb(i, 255 - i, i / 2) & 0xFFFFFF));
  for (int row = 0; row < 4; ++row) {
    b.append(char(200)).append(char(10 + row));  // 200 pixels of colour 10 + row
    b.append(char(100)).append(char(50 + row));  // then 100 of colour 50 + row
    b.append('\0').append('\0');                // end of line
  }
  const qsizetype cut = b.size() - 6 - 4;  // rows 0 and 1 whole, row 2's first run only
  ASSERT_TRUE(WriteBytes(Path("rle.bmp"), b.left(cut)));
  const QImage atlas = LoadAtlas(Path("rle.bmp"), ResourceModule::Program());
  const QImage builtIn = BuiltIn();
  auto colour = [](int i) { return qRgb(i, 255 - i, i / 2); };
  for (int y = 0; y < kAtlasHeight; ++y) {
    for (int x = 0; x < kAtlasWidth; x += 7) {
      QRgb expected = builtIn.pixel(x, y);
      const int fileRow = 3 - y;  // bottom-up: y 3 is the first row
      if (fileRow == 0 || fileRow == 1) expected = colour((x < 200 ? 10 : 50) + fileRow);
      if (fileRow == 2 && x < 200) expected = colour(12);
      ASSERT_EQ(atlas.pixel(x, y), expected) << x << "," << y;
    }
  }
}

// Headers this reader cannot use give the built-in atlas exactly; no damaged file draws
// differently from one load to the next.
TEST_F(SkinAtlasTest, DamagedSkinsGiveTheBuiltInOrTheSamePixelsEveryTime) {
  const QByteArray valid = Bitmap24(Pattern(kAtlasWidth, kAtlasHeight, 31), false);
  struct Field {
    const char* name;
    qsizetype at;
    int bytes;
    quint32 value;
  };
  const Field unusable[] = {
      {"bits per pixel 7", 28, 2, 7},        {"bits per pixel 0", 28, 2, 0},
      {"compression 9", 30, 4, 9},           {"run-length on 24 bits", 30, 4, 1},
      {"width 0", 18, 4, 0},                 {"width negative", 18, 4, 0xFFFFFF00u},
      {"height 0", 22, 4, 0},                {"pixels past the end", 10, 4, 0x7FFFFFFFu},
      {"pixels at 0", 10, 4, 0},             {"info header 5000 bytes", 14, 4, 5000},
      {"info header 3 bytes", 14, 4, 3},
  };
  const QImage builtIn = BuiltIn();
  for (const Field& f : unusable) {
    QByteArray bytes = valid;
    if (f.bytes == 2) PutU16(bytes, f.at, quint16(f.value));
    else PutU32(bytes, f.at, f.value);
    ASSERT_TRUE(WriteBytes(Path("damaged.bmp"), bytes));
    EXPECT_EQ(LoadAtlas(Path("damaged.bmp"), ResourceModule::Program()), builtIn) << f.name;
  }
  // Byte flips and extreme values all over the headers and the first pixels, each loaded twice
  // from a cold cache: the same full atlas both times.
  for (qsizetype at = 0; at < 80; ++at) {
    for (const char value : {'\x00', '\xff'}) {
      QByteArray bytes = valid;
      bytes[at] = value;
      ASSERT_TRUE(WriteBytes(Path("flip.bmp"), bytes));
      ClearAtlasCache();
      const QImage first = LoadAtlas(Path("flip.bmp"), ResourceModule::Program());
      ClearAtlasCache();
      const QImage second = LoadAtlas(Path("flip.bmp"), ResourceModule::Program());
      ASSERT_EQ(first.size(), QSize(kAtlasWidth, kAtlasHeight)) << at;
      ASSERT_EQ(first, second) << "byte " << at << " = " << int(uchar(value));
    }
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

// A cell counts as drawn when it is more than one flat colour; a cell off the atlas is not drawn.
TEST(SpriteIsDrawnTest, OnlyACellOfMoreThanOneColourIsDrawn) {
  QImage atlas(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  atlas.fill(qRgb(40, 40, 44));
  atlas.setPixel(49, 439, qRgb(40, 40, 45));  // one pixel off, in the cell's last corner
  struct Case {
    FaceRectXYWH cell;
    bool drawn;
  };
  const Case cases[] = {
      {{40, 430, 10, 10}, true},   // holds the odd pixel
      {{0, 430, 40, 10}, false},   // flat
      {{50, 430, 10, 10}, false},  // flat, right beside it
      {{295, 515, 10, 10}, false}, // mostly off the atlas, the rest flat
      {{400, 600, 10, 10}, false}, // wholly off the atlas
  };
  for (const Case& c : cases) EXPECT_EQ(SpriteIsDrawn(atlas, c.cell), c.drawn) << c.cell.x << "," << c.cell.y;
}

}  // namespace
}  // namespace quimbo

// The generated artwork against the geometry tables: the built-in atlas and every extra skin
// must be 24-bit BMPs of the atlas size that paint every rectangle the face reads, with sprites
// that can be told apart and that sit seamlessly on the places they are copied to.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <set>
#include <string>
#include <vector>

#include "face/layout.h"
#include "init_resources.h"

namespace quimbo {
namespace {

// Pairs a rectangle with a readable label, so that a failure inside a loop over dozens of
// rectangles says which one it was.
struct Named {
  std::string name;
  FaceRectXYWH r;
};

// Gives position and size for failure messages: x 3, y 4, w 10, h 20 reads "(3,4 10x20)".
std::string RectText(const FaceRectXYWH& r) {
  return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h) + ")";
}

// Every rectangle of the sprite bands that some painter copies from.
std::vector<Named> SpriteRects() {
  std::vector<Named> v;
  // A table row has one width and height for both states, so the pressed image is by construction
  // as large as the button's own rectangle.
  for (const ButtonRow& b : ButtonLayout) v.push_back({"pressed " + std::to_string(b.id), {b.atlasX, b.atlasY, b.w, b.h}});
  v.push_back({"volume thumb", sprite::VolumeThumb});
  v.push_back({"key thumb", sprite::KeyThumb});
  v.push_back({"scroll thumb", sprite::ScrollThumb});
  v.push_back({"volume thumb held", sprite::VolumeThumbHeld});
  v.push_back({"key thumb held", sprite::KeyThumbHeld});
  v.push_back({"scroll thumb held", sprite::ScrollThumbHeld});
  for (int d = 0; d < 10; ++d) v.push_back({"time digit " + std::to_string(d), sprite::TimeDigit(d)});
  for (int d = 0; d < 10; ++d) v.push_back({"recorder digit " + std::to_string(d), sprite::RecorderDigit(d)});
  for (int f = 0; f < sprite::kNoteFrames; ++f) v.push_back({"note " + std::to_string(f), sprite::SeekNote(f)});
  for (int f = 0; f < sprite::kNoteFrames; ++f) v.push_back({"held note " + std::to_string(f), sprite::SeekNoteHeld(f)});
  for (int n = 1; n <= 3; ++n) v.push_back({"repeat label " + std::to_string(n), sprite::RepeatLabel(n)});
  v.push_back({"mute label", sprite::MuteLabel});
  v.push_back({"voice on label", sprite::VoiceOnLabel});
  v.push_back({"voice off label", sprite::VoiceOffLabel});
  // Keys are signed: -4 to 4 gives nine labels, with 0 among them. A sprite added to the layout
  // needs an entry in this function, or neither the painted check nor the overlap check sees it.
  for (int k = -4; k <= 4; ++k) v.push_back({"key label " + std::to_string(k), sprite::KeyLabel(k)});
  for (int e = 0; e < 4; ++e) v.push_back({"environment label " + std::to_string(e), sprite::EnvironmentLabel(e)});
  v.push_back({"playing label", sprite::PlayingLabel});
  v.push_back({"paused label", sprite::PausedLabel});
  v.push_back({"recorder LED lit", sprite::RecorderLedLit});
  return v;
}

// Every rectangle of the face band that a button or painter shows or restores.
std::vector<Named> FaceRects() {
  // Only the sprite list goes through the overlap test, so rectangles in this list may share
  // pixels or lie within one another.
  std::vector<Named> v;
  for (const ButtonRow& b : ButtonLayout) v.push_back({"button " + std::to_string(b.id), {b.x, b.y, b.w, b.h}});
  v.push_back({"display strip", region::DisplayStrip});
  for (size_t i = 0; i < 4; ++i) v.push_back({"time digit place " + std::to_string(i), region::TimeDigits[i]});
  v.push_back({"repeat indicator", region::RepeatIndicator});
  v.push_back({"mute indicator", region::MuteIndicator});
  v.push_back({"voice indicator", region::VoiceIndicator});
  v.push_back({"key indicator", region::KeyIndicator});
  v.push_back({"environment indicator", region::EnvironmentIndicator});
  v.push_back({"media picture", region::MediaPicture});
  v.push_back({"seek bar", region::SeekBar});
  v.push_back({"volume track", region::VolumeTrack});
  v.push_back({"key track", region::KeyTrack});
  v.push_back({"playlist area", region::PlaylistArea});
  v.push_back({"playlist rows", region::PlaylistRows});
  v.push_back({"scrollbar track", region::ScrollbarTrack});
  for (size_t i = 0; i < 4; ++i) v.push_back({"recorder digit place " + std::to_string(i), region::RecorderDigits[i]});
  v.push_back({"recorder format", region::RecorderFormat});
  v.push_back({"play state indicator", region::PlayStateIndicator});
  v.push_back({"recorder LED", region::RecorderLed});
  return v;
}

// The right and bottom edges are exclusive: a rectangle with x + w equal to kAtlasWidth still
// fits, one pixel more does not. Empty rectangles are refused too, which Uniform relies on.
bool Inside(const FaceRectXYWH& r) {
  return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= kAtlasWidth && r.y + r.h <= kAtlasHeight;
}

// QImage::copy does not fail on a rectangle that leaves the image but fills the excess with zero
// pixels, so bounds have to be checked separately with Inside.
QImage Cut(const QImage& img, const FaceRectXYWH& r) { return img.copy(r.x, r.y, r.w, r.h); }

// QImage's comparison covers size as well as pixels, so two rectangles of different size count as
// different whatever they show.
bool Same(const QImage& img, const FaceRectXYWH& a, const FaceRectXYWH& b) { return Cut(img, a) == Cut(img, b); }

// Compares every pixel with the top left one and stops at the first that differs. That corner is
// read before the loops, so the rectangle must be non-empty and inside the image. A 1x1 rectangle
// is uniform by definition.
bool Uniform(const QImage& img, const FaceRectXYWH& r) {
  const QRgb first = img.pixel(r.x, r.y);
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      if (img.pixel(x, y) != first) return false;
  return true;
}

// The title doubles as the suffix of the test name, so it must be unique and made of characters
// GoogleTest accepts in names.
struct SkinFile {
  std::string title;
  std::string path;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// SkinFile. It makes parameters print as their path.
void PrintTo(const SkinFile& s, std::ostream* os) { *os << s.path; }

std::vector<SkinFile> AllSkins() {
  std::vector<SkinFile> v{{"Builtin", QUIMBO_ATLAS_FILE}};
  // Titles "A,B" give A.bmp and B.bmp in the skin directory. An empty list or a trailing comma
  // adds nothing, but spaces around a comma are kept and would end up in both title and path.
  for (const QString& t : QString(QUIMBO_SKIN_TITLES).split(',', Qt::SkipEmptyParts))
    v.push_back({t.toStdString(), std::string(QUIMBO_SKIN_DIR) + "/" + t.toStdString() + ".bmp"});
  return v;
}

// Each test of this fixture runs once per skin file, with the image loaded afresh into img_.
class SkinFileTest : public ::testing::TestWithParam<SkinFile> {
 protected:
  void SetUp() override {
    // One fixed pixel format lets the tests compare pixels without regard to how the file was
    // decoded. Converting a null image gives a null image, so a failed load is still caught by the
    // next check.
    img_ = QImage(QString::fromStdString(GetParam().path)).convertToFormat(QImage::Format_RGB32);
    // A fatal failure in SetUp keeps the test body from running, so the tests may take a loaded
    // image of the right size for granted.
    ASSERT_FALSE(img_.isNull()) << GetParam().path;
    ASSERT_EQ(img_.width(), kAtlasWidth);
    ASSERT_EQ(img_.height(), kAtlasHeight);
  }
  QImage img_;
};

// Reads a little-endian number, starting from the highest byte: F6 01 becomes 0x01, then 0x01F6,
// which is 502. The cast to uint8_t matters where char is signed, since F6 would otherwise be
// sign-extended and set all the upper bits.
uint32_t Le(const QByteArray& b, int at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + i]);
  return v;
}

TEST_P(SkinFileTest, IsAnUncompressed24BitBmpOfTheAtlasSize) {
  // The raw bytes are read here because the fixture's image has already been converted and no
  // longer tells the depth or compression of the file.
  QFile f(QString::fromStdString(GetParam().path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // 54 bytes are the 14-byte file header and the 40 bytes of a BITMAPINFOHEADER.
  const QByteArray h = f.read(54);
  ASSERT_EQ(h.size(), 54);
  EXPECT_EQ(h.left(2), QByteArray("BM"));
  EXPECT_EQ(Le(h, 2, 4), uint32_t(f.size()));
  EXPECT_GE(Le(h, 14, 4), 40u);                             // BITMAPINFOHEADER or later
  EXPECT_EQ(int32_t(Le(h, 18, 4)), kAtlasWidth);
  // A negative height marks a BMP stored top-down; both row orders are accepted.
  EXPECT_EQ(std::abs(int32_t(Le(h, 22, 4))), kAtlasHeight);
  EXPECT_EQ(Le(h, 28, 2), 24u);                             // biBitCount
  EXPECT_EQ(Le(h, 30, 4), 0u);                              // BI_RGB
  // A width of 5 takes 15 bytes, and (15 + 3) & ~3 makes that 16; a width of 4 takes 12 and stays
  // 12.
  const uint32_t stride = (kAtlasWidth * 3 + 3) & ~3;  // rows padded to 4 bytes
  // Pixel offset plus pixel data must end exactly at the end of the file, so both truncated rows
  // and trailing bytes fail.
  EXPECT_EQ(Le(h, 10, 4) + stride * kAtlasHeight, uint32_t(f.size()));
}

TEST_P(SkinFileTest, EveryRectangleReadIsInsideAndPainted) {
  std::vector<Named> all = FaceRects();
  for (const Named& s : SpriteRects()) all.push_back(s);
  for (const Named& n : all) {
    SCOPED_TRACE(n.name + " " + RectText(n.r));
    // This must be fatal: Uniform would otherwise read pixels outside the image. It ends the test
    // at the first bad rectangle, while a blank one is only recorded and the loop goes on.
    ASSERT_TRUE(Inside(n.r));
    EXPECT_FALSE(Uniform(img_, n.r));
  }
}

TEST_P(SkinFileTest, PressedButtonsDifferFromUnpressed) {
  for (const ButtonRow& b : ButtonLayout) {
    SCOPED_TRACE(b.id);
    // One differing pixel is enough to pass.
    EXPECT_FALSE(Same(img_, {b.x, b.y, b.w, b.h}, {b.atlasX, b.atlasY, b.w, b.h}));
  }
}

// Sprites of one kind must be told apart: each digit, frame and label differs from the others.
TEST_P(SkinFileTest, SpritesOfOneKindAreDistinct) {
  struct Family {
    const char* name;
    std::vector<FaceRectXYWH> members;
  };
  // Both ends are included, unlike in the loops above: range(-4, 4, f) calls f nine times.
  auto range = [](int from, int to, auto f) {
    std::vector<FaceRectXYWH> v;
    for (int i = from; i <= to; ++i) v.push_back(f(i));
    return v;
  };
  // Comparison stays within a family, so sprites of different kinds may look alike. Some families
  // mix in a face rectangle: the state that has no sprite, such as stopped or the unlit LED, is
  // what the face itself shows there.
  const std::vector<Family> families{
      {"time digits", range(0, 9, sprite::TimeDigit)},
      {"recorder digits", range(0, 9, sprite::RecorderDigit)},
      {"note frames", range(0, sprite::kNoteFrames - 1, sprite::SeekNote)},
      {"held note frames", range(0, sprite::kNoteFrames - 1, sprite::SeekNoteHeld)},
      {"note and held note", {sprite::SeekNote(0), sprite::SeekNoteHeld(0)}},
      {"repeat labels", range(1, 3, sprite::RepeatLabel)},
      {"voice labels", {sprite::VoiceOnLabel, sprite::VoiceOffLabel}},
      {"key labels", range(-4, 4, sprite::KeyLabel)},
      {"environment labels", range(0, 3, sprite::EnvironmentLabel)},
      {"volume thumbs", {sprite::VolumeThumb, sprite::VolumeThumbHeld}},
      {"key thumbs", {sprite::KeyThumb, sprite::KeyThumbHeld}},
      {"scroll thumbs", {sprite::ScrollThumb, sprite::ScrollThumbHeld}},
      {"playing, paused and stopped", {sprite::PlayingLabel, sprite::PausedLabel, region::PlayStateIndicator}},
      {"LED lit and unlit", {sprite::RecorderLedLit, region::RecorderLed}},
  };
  // Starting j at i + 1 visits each pair once and never compares a sprite with itself; ten digits
  // make 45 pairs.
  for (const Family& f : families)
    for (size_t i = 0; i < f.members.size(); ++i)
      for (size_t j = i + 1; j < f.members.size(); ++j)
        EXPECT_FALSE(Same(img_, f.members[i], f.members[j])) << f.name << " " << i << " and " << j;
}

// Sprites are copied opaquely; their background must match the face where they land, or each
// shows as a box. Their left column is background, so it must equal the face's column there.
TEST_P(SkinFileTest, SpritesBlendIntoThePlacesTheyAreCopiedTo) {
  // A sprite and the face position of its top left corner once copied.
  struct Landing {
    std::string name;
    FaceRectXYWH sprite;
    int x, y;
  };
  std::vector<Landing> landings;
  // Any digit can appear in any place, so all 40 combinations are checked for each of the two
  // digit sets.
  for (int d = 0; d < 10; ++d)
    for (size_t i = 0; i < 4; ++i) {
      landings.push_back({"time digit", sprite::TimeDigit(d), region::TimeDigits[i].x, region::TimeDigits[i].y});
      landings.push_back({"recorder digit", sprite::RecorderDigit(d), region::RecorderDigits[i].x, region::RecorderDigits[i].y});
    }
  // The note moves along the seek bar, so three offsets stand in as samples for the positions
  // between them.
  for (int f = 0; f < sprite::kNoteFrames; ++f)
    for (int o : {30, 130, 230}) {
      landings.push_back({"note", sprite::SeekNote(f), region::SeekBar.x + o, region::SeekBar.y});
      landings.push_back({"held note", sprite::SeekNoteHeld(f), region::SeekBar.x + o, region::SeekBar.y});
    }
  for (int n = 1; n <= 3; ++n) landings.push_back({"repeat", sprite::RepeatLabel(n), region::RepeatIndicator.x, region::RepeatIndicator.y});
  landings.push_back({"mute", sprite::MuteLabel, region::MuteIndicator.x, region::MuteIndicator.y});
  landings.push_back({"voice on", sprite::VoiceOnLabel, region::VoiceIndicator.x, region::VoiceIndicator.y});
  landings.push_back({"voice off", sprite::VoiceOffLabel, region::VoiceIndicator.x, region::VoiceIndicator.y});
  for (int k = -4; k <= 4; ++k) landings.push_back({"key", sprite::KeyLabel(k), region::KeyIndicator.x, region::KeyIndicator.y});
  // The x here is a fixed 60 and not the indicator's own x; if the label is painted elsewhere,
  // this number has to follow.
  for (int e = 0; e < 4; ++e) landings.push_back({"environment", sprite::EnvironmentLabel(e), 60, region::EnvironmentIndicator.y});
  const FaceRectXYWH state = region::PlayStateIndicator, led = region::RecorderLed;
  landings.push_back({"playing", sprite::PlayingLabel, state.x, state.y});
  landings.push_back({"paused", sprite::PausedLabel, state.x, state.y});
  landings.push_back({"LED lit", sprite::RecorderLedLit, led.x, led.y});
  for (const Landing& l : landings) {
    SCOPED_TRACE(l.name + " " + RectText(l.sprite) + " at " + std::to_string(l.x) + "," + std::to_string(l.y));
    // Compares a strip one pixel wide and as tall as the sprite, taken from the sprite's left edge
    // and from the face at the landing point.
    EXPECT_TRUE(Same(img_, {l.sprite.x, l.sprite.y, 1, l.sprite.h}, {l.x, l.y, 1, l.sprite.h}));
  }
}

// The lambda names each instance after its skin, so the built-in atlas shows up with the suffix
// Builtin instead of an index.
INSTANTIATE_TEST_SUITE_P(Skins, SkinFileTest, ::testing::ValuesIn(AllSkins()),
                         [](const auto& info) { return info.param.title; });

// The band map itself: no two sprites share pixels, and all lie below the face band.
TEST(BandMapTest, SpritesLieBelowTheFaceAndDoNotOverlap) {
  const std::vector<Named> sprites = SpriteRects();
  for (size_t i = 0; i < sprites.size(); ++i) {
    const FaceRectXYWH& a = sprites[i].r;
    // The face takes rows 0 to kFaceHeight - 1, so a sprite may start at kFaceHeight itself.
    EXPECT_GE(a.y, kFaceHeight) << sprites[i].name;
    for (size_t j = i + 1; j < sprites.size(); ++j) {
      const FaceRectXYWH& b = sprites[j].r;
      // Strict comparisons let neighbours touch: a sprite at x 0 with width 10 and one at x 10 do
      // not overlap, because 10 < 10 is false.
      const bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
      EXPECT_FALSE(overlap) << sprites[i].name << " " << RectText(a) << " and " << sprites[j].name << " " << RectText(b);
    }
  }
}

// Each extra skin is a look of its own, not a copy of another.
TEST(SkinSetTest, EveryFaceDiffersFromEveryOther) {
  const std::vector<SkinFile> skins = AllSkins();
  // The built-in atlas counts as one, so at least two extra skins must be configured.
  ASSERT_GE(skins.size(), 3u);
  for (size_t i = 0; i < skins.size(); ++i)
    for (size_t j = i + 1; j < skins.size(); ++j) {
      // Only the face band is compared; skins that differ merely in their sprites would still
      // fail.
      const QImage a = QImage(QString::fromStdString(skins[i].path)).copy(0, 0, kFaceWidth, kFaceHeight);
      const QImage b = QImage(QString::fromStdString(skins[j].path)).copy(0, 0, kFaceWidth, kFaceHeight);
      EXPECT_FALSE(a == b) << skins[i].title << " and " << skins[j].title;
    }
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers therefore
// check for emptiness first, or two missing files would compare as equal.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ResourceLibraryTest, EmbedsTheAtlasTheStringsAndTheIcon) {
  // Comes before any read of a ":/" path, since those name resources embedded in the program and
  // not files on disk.
  InitResources();
  const QByteArray atlas = ReadAll(":/quimbo/bitmap/132.bmp");
  ASSERT_FALSE(atlas.isEmpty());
  // The embedded copy must match the file byte for byte, not just decode to the same picture.
  EXPECT_EQ(atlas, ReadAll(QUIMBO_ATLAS_FILE));
  const QByteArray strings = ReadAll(":/quimbo/strings.txt");
  ASSERT_FALSE(strings.isEmpty());
  EXPECT_EQ(strings, ReadAll(QUIMBO_STRINGS_FILE));
  const QImage icon(":/quimbo/icon.png");
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.width(), icon.height());
  EXPECT_TRUE(icon.hasAlphaChannel());
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);  // rounded corners: the corner is see-through
  InitResources();  // a second call is harmless
  EXPECT_FALSE(QImage(":/quimbo/bitmap/132.bmp").isNull());
}

}  // namespace
}  // namespace quimbo

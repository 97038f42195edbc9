// CD-Text: the cleaning every field goes through, an image's cue lines, and a disc's text packs
// as libcdio reads them (language blocks, charsets).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cd_image.h"
#include "platform/cdrom/cd_text.h"
#include "platform/cdrom/cdio_drive.h"
#include "test_media.h"

namespace quimbo::cdrom {

// Follows disc text from raw bytes to what is shown, at three points: CleanCdText alone, a cue
// sheet's text as CdioDrive::Look reports it, and binary packs decoded by DiscTextOfPacks. All
// three are held to the same result, clean UTF-8 of at most kMaxCdTextBytes. PrintTo makes failed
// comparisons readable; it stands outside the unnamed namespace, beside CdText, because GoogleTest
// finds it by argument-dependent lookup.
void PrintTo(const CdText& t, std::ostream* os) { *os << '"' << t.title << "\" by \"" << t.performer << '"'; }

namespace {

using testmedia::CdImage;
using testmedia::CdImageSpec;
using testmedia::CdTextBlock;
using testmedia::TempDir;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(CdText, EveryFieldIsCleanedForShowing) {
  struct Case {
    const char* name;
    std::string raw, shown;
  };
  // Valid UTF-8 is kept, and other input is read as Windows-1252: ED A0 80 becomes í, a no-break
  // space and the euro sign. A run of controls gives one space, and spaces at the ends go. The cut
  // does not split a character, so "x" leaves room for (kMaxCdTextBytes - 1) / 3 three-byte ones.
  // Literals such as "a\x81" "b" are split so that the hex escape does not swallow the b; the
  // length 14 covers the inner NUL and the closing one.
  const std::vector<Case> cases = {
      {"plain", "Plain Title", "Plain Title"},
      {"UTF-8 kept", "Caf\xC3\xA9 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC", "Caf\xC3\xA9 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"ISO-8859-1", "Caf\xE9 Cr\xE8me", "Caf\xC3\xA9 Cr\xC3\xA8me"},
      {"Windows-1252 quotes", "Don\x92t \x93Stop\x94", "Don\xE2\x80\x99t \xE2\x80\x9CStop\xE2\x80\x9D"},
      {"unassigned byte", "a\x81" "b", "a\xEF\xBF\xBD" "b"},
      {"UTF-16 surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"control characters", std::string("a\x01\x1B[31mb\r\nc\0d", 14), "a [31mb c d"},
      {"C1 control as UTF-8", "x\xC2\x9By", "x y"},
      {"bidi override and zero width", "abc\xE2\x80\xAE" "def\xE2\x80\x8Bg\xEF\xBB\xBF", "abc def g"},
      {"spaces at the ends", "  padded \t ", "padded"},
      {"nothing but controls", "\x01\x02\x7F", ""},
      {"huge ASCII", std::string(5000, 'x'), std::string(kMaxCdTextBytes, 'x')},
      {"huge two-byte", Repeat("\xC3\xA9", 1000), Repeat("\xC3\xA9", kMaxCdTextBytes / 2)},
      {"huge three-byte", Repeat("\xE2\x82\xAC", 1000), Repeat("\xE2\x82\xAC", kMaxCdTextBytes / 3)},
      {"huge, cut mid-character", "x" + Repeat("\xE2\x82\xAC", 1000), "x" + Repeat("\xE2\x82\xAC", (kMaxCdTextBytes - 1) / 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CleanCdText(c.raw), c.shown);
  }
}

TEST(CdText, AnImageCarriesItsCuesTitlesAndPerformers) {
  TempDir dir;
  CdImageSpec spec;
  spec.audioTracks = 4;
  spec.baseSectors = 10;
  spec.discTitle = "\"The Album\"";
  spec.discPerformer = "\"The Band\"";
  spec.trackTitles = {"\"One\"", "Two words unquoted", "", "\"Caf\xE9 \x01\x1B[2J" + std::string(3000, 'z') + "\""};
  // Shorter than the title list, so track 4 has no performer entry at all, while track 1 has an
  // empty one.
  spec.trackPerformers = {"", "\"A Guest\"", "\"Third\""};
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", spec);
  CdioDrive drive({DriveSource::Kind::kImage, image.cuePath});
  const DriveState state = drive.Look();
  ASSERT_TRUE(state.mediaPresent) << "hostile text does not make the image unreadable";
  // The four audio tracks and the data track that the spec adds by default.
  ASSERT_EQ(state.tracks.size(), 5u);
  EXPECT_EQ(state.text.disc, (CdText{"The Album", "The Band"}));
  // A missing performer falls back to the disc's, but a missing title stays empty, as tracks 3 and
  // 5 show.
  EXPECT_EQ(state.text.Track(1), (CdText{"One", "The Band"}));
  EXPECT_EQ(state.text.Track(2), (CdText{"Two words unquoted", "A Guest"}));
  EXPECT_EQ(state.text.Track(3), (CdText{"", "Third"}));
  // The limit counts bytes after conversion: é takes two, so the text before the z's is 9 bytes
  // long.
  EXPECT_EQ(state.text.Track(4), (CdText{"Caf\xC3\xA9 [2J" + std::string(kMaxCdTextBytes - 9, 'z'), "The Band"}));
  EXPECT_EQ(state.text.Track(5), (CdText{"", "The Band"})) << "the data track";

  CdImageSpec plain;
  plain.audioTracks = 2;
  plain.baseSectors = 10;
  const CdImage bare = testmedia::WriteCdImage(dir.Path() + "/bare", "disc.cue", plain);
  const DriveState none = CdioDrive({DriveSource::Kind::kImage, bare.cuePath}).Look();
  ASSERT_TRUE(none.mediaPresent);
  EXPECT_EQ(none.text, DiscText{});
}

TEST(CdText, ADiscsTextPacksGiveTheEnglishBlockElseTheFirst) {
  const std::vector<TrackInfo> tracks = {{1, 0, 100, true}, {2, 100, 100, true}};
  // The first entry of each list is the disc's, the next two belong to tracks 1 and 2. No block
  // names a performer for track 1, so the disc's performer from the chosen block is expected
  // there.
  CdTextBlock german{0x08, 0x00, false, {"Das Album", "Eins", "Zwei"}, {"Die Band", "", "Gast"}};
  CdTextBlock english{0x09, 0x00, false, {"The Album", "One", "Two"}, {"The Band", "", "Guest"}};
  CdTextBlock french{0x0F, 0x00, false, {"L'album", "Un", "Deux"}, {"Le groupe", "", "Invit\xE9"}};
  // Double-byte text libcdio cannot read (here only marked so).
  CdTextBlock japanese{0x69, 0x80, true, {"Arubamu", "Ichi", "Ni"}, {"Bando", "", "Gesuto"}};
  struct Case {
    const char* name;
    std::vector<CdTextBlock> blocks;
    CdText disc, one, two;
  };
  // Order decides only when there is no English block. An unreadable block is passed over and does
  // not count as the first, and if it is the only one the text stays empty.
  const std::vector<Case> cases = {
      {"English only", {english}, {"The Album", "The Band"}, {"One", "The Band"}, {"Two", "Guest"}},
      {"English second", {german, english}, {"The Album", "The Band"}, {"One", "The Band"}, {"Two", "Guest"}},
      {"no English: the first", {french, german}, {"L'album", "Le groupe"}, {"Un", "Le groupe"}, {"Deux", "Invit\xC3\xA9"}},
      {"double-byte first: left out", {japanese, german}, {"Das Album", "Die Band"}, {"Eins", "Die Band"}, {"Zwei", "Gast"}},
      {"double-byte after English", {english, japanese}, {"The Album", "The Band"}, {"One", "The Band"}, {"Two", "Guest"}},
      {"only double-byte", {japanese}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> packs = testmedia::CdTextPacks(c.blocks);
    const DiscText text = DiscTextOfPacks(packs.data(), packs.size(), tracks);
    EXPECT_EQ(text.disc, c.disc);
    EXPECT_EQ(text.Track(1), c.one);
    EXPECT_EQ(text.Track(2), c.two);
  }
}

TEST(CdText, HostileTextPacksAreShownSafely) {
  const std::vector<TrackInfo> tracks = {{1, 0, 100, true}};
  // The FF at the end makes the whole title invalid UTF-8, yet it lies beyond the cut, so only y's
  // remain.
  CdTextBlock hostile{0x09, 0x00, false, {"\x1B]0;owned\x07", std::string(2000, 'y') + "\xFF"}, {"", "a\r\nb"}};
  const std::vector<uint8_t> packs = testmedia::CdTextPacks({hostile});
  const DiscText text = DiscTextOfPacks(packs.data(), packs.size(), tracks);
  EXPECT_EQ(text.disc.title, "]0;owned");
  const CdText one = text.Track(1);
  EXPECT_EQ(one.title, std::string(kMaxCdTextBytes, 'y'));
  EXPECT_EQ(one.performer, "a b");
  // Packs that are no CD-Text at all give none, and nothing worse.
  const std::vector<uint8_t> junk(18 * 5, 0xA5);
  // Ninety bytes make five whole 18-byte packs, so the length fits and only the content is wrong.
  EXPECT_EQ(DiscTextOfPacks(junk.data(), junk.size(), tracks), DiscText{});
}

}  // namespace
}  // namespace quimbo::cdrom

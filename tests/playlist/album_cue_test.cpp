/*
 * Checks how cue sheet text becomes playable tracks, and how those tracks are named and addressed.
 * Most sheets go to ParseAlbumCue as text, with a path in a temporary folder, so FILE names
 * resolve against real files while the sheet itself need not exist. Results come back as two
 * lists, tracks and skipped lines, and both are compared, since what is refused must show up as a
 * line. ReadAlbumCue and CueSheetEntries serve the FIFO and the oversized sheet. The last test
 * needs no files: it splits and rebuilds paths of the form sheet#number.
 */
#include "playlist/album_cue.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>

#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = quimbo::testmedia;

// A track as the test expects it: its number, its file's name, INDEX 01 and its end in 1/75 s,
// and its tags.
struct Expected {
  int number;
  std::string file;
  // A time mm:ss:ff converts as (60 * mm + ss) * 75 + ff, so 01:02:30 is 62 * 75 + 30 = 4680. An
  // end of 0 means that the track runs to the end of its file.
  long start, end;
  std::string title, artist, album;
};

// The sheets beside a folder that holds one.wav and two.flac (empty: the sheet is only checked
// against what they are, not what they hold), a folder "sub" and a FIFO "pipe.wav".
class AlbumCueSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.File("one.wav")).put('x');
    std::ofstream(dir_.File("two.flac")).put('x');
    ::mkdir(dir_.File("sub").c_str(), 0700);
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so code
    // that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(dir_.File("pipe.wav").c_str(), 0600), 0);
  }
  // Only a path: SetUp writes no file there. Its folder is where FILE names are looked up, and its
  // file name appears in skipped lines such as "album.cue: a CD image".
  std::string Sheet() const { return dir_.File("album.cue"); }
  tm::TempDir dir_;
};

// Track 2 has both INDEX 00 and INDEX 01, which tells apart the two possible ends of track 1: 4500
// at 01:00:00 and the expected 4680 at 01:02:30. Only track 1 has its own PERFORMER; the others
// take the one at the top.
constexpr const char* kTwoFiles =
    "REM GENRE Rock\r\nPERFORMER \"The Band\"\r\nTITLE \"The Album\"\r\n"
    "FILE \"one.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    PERFORMER \"Singer\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    INDEX 00 01:00:00\r\n    INDEX 01 01:02:30\r\n"
    "FILE \"two.flac\" FLAC\r\n"
    "  TRACK 03 AUDIO\r\n    TITLE \"Third\"\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:01:00\r\n"
    "  TRACK 04 AUDIO\r\n    TITLE \"Fourth\"\r\n    INDEX 01 00:30:00\r\n";

TEST_F(AlbumCueSheets, TracksRangesNamesAndFaults) {
  struct Case {
    const char* name;
    std::string sheet;
    std::vector<Expected> tracks;
    std::vector<std::string> skipped;  // a part of each line, in order
  };
  // In the backwards case track 1 would run from 750 to 375 and is refused. Track 3 is refused
  // because its INDEX 02 lies before its INDEX 01, yet its start still ends track 2 at 20 * 75 =
  // 1500. Two tracks are lost under FILE sub but one line is expected, as a bad file is reported
  // once. The binary case gives its length, 18 + 1 + 15 = 34, because a string built from the bare
  // literal would stop at the zero byte.
  const std::vector<Case> cases = {
      {"two files",
       kTwoFiles,
       {{1, "one.wav", 0, 4680, "First", "Singer", "The Album"},
        {2, "one.wav", 4680, 0, "Second", "The Band", "The Album"},
        {3, "two.flac", 75, 2250, "Third", "The Band", "The Album"},
        {4, "two.flac", 2250, 0, "Fourth", "The Band", "The Album"}},
       {}},
      {"one file, no PERFORMER, no TITLE",
       "FILE one.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n",
       {{1, "one.wav", 0, 750, "", "", ""}, {2, "one.wav", 750, 0, "", "", ""}},
       {}},
      {"a sheet written elsewhere names another folder",
       "FILE \"C:\\Rips\\one.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       {{1, "one.wav", 0, 0, "", "", ""}},
       {}},
      {"INDEX times running backwards",
       "FILE one.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:10:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n"
       "TRACK 03 AUDIO\nINDEX 01 00:20:00\nINDEX 02 00:19:00\nTRACK 04 AUDIO\nINDEX 01 00:30:00\n",
       {{2, "one.wav", 375, 1500, "", "", ""}, {4, "one.wav", 2250, 0, "", "", ""}},
       {"album.cue#1: its INDEX times overlap or run backwards", "album.cue#3: its INDEX times"}},
      {"a folder, a FIFO and a missing file",
       "FILE sub WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n"
       "FILE pipe.wav WAVE\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n"
       "FILE gone.wav WAVE\nTRACK 04 AUDIO\nINDEX 01 00:00:00\n"
       "FILE two.flac WAVE\nTRACK 05 AUDIO\nINDEX 01 00:00:00\n",
       {{5, "two.flac", 0, 0, "", "", ""}},
       {"sub: a folder", "pipe.wav: not a regular file", "gone.wav: not found"}},
      {"a CD image", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", {}, {"album.cue: a CD image"}},
      {"binary bytes", std::string("FILE one.wav WAVE\n\0TRACK 01 AUDIO\n", 34), {}, {"album.cue: not a cue sheet (binary"}},
      {"no tracks", "PERFORMER \"x\"\nTITLE \"y\"\n", {}, {"album.cue: not a cue sheet (no TRACK)"}},
      {"garbage libcue cannot parse", "FILE one.wav WAVE\nTRACK\n%%%\n", {}, {"album.cue: not a cue sheet that can"}},
      {"an INDEX number past any", "FILE one.wav WAVE\nTRACK 01 AUDIO\nINDEX 4294567296 00:00:00\nINDEX 01 00:02:00\n",
       {{1, "one.wav", 150, 0, "", "", ""}}, {}},
  };
  for (const Case& c : cases) {
    const AlbumCue cue = ParseAlbumCue(c.sheet, Sheet());
    // ASSERT rather than EXPECT: the loop below indexes cue.tracks by the expected count and would
    // read past a shorter result.
    ASSERT_EQ(cue.tracks.size(), c.tracks.size()) << c.name;
    for (size_t i = 0; i < c.tracks.size(); ++i) {
      const Expected& want = c.tracks[i];
      const CueTrack& got = cue.tracks[i];
      EXPECT_EQ(got.number, want.number) << c.name;
      EXPECT_EQ(got.file, dir_.File(want.file)) << c.name;
      // The parser gives seconds, so 4680 is compared as 4680 / 75.0 = 62.4.
      EXPECT_DOUBLE_EQ(got.start, want.start / 75.0) << c.name << " track " << want.number;
      EXPECT_DOUBLE_EQ(got.end, want.end / 75.0) << c.name << " track " << want.number;
      EXPECT_EQ(got.tags, (ItemTags{want.title, want.artist, want.album})) << c.name << " track " << want.number;
    }
    ASSERT_EQ(cue.skipped.size(), c.skipped.size()) << c.name << ": " << ::testing::PrintToString(cue.skipped);
    for (size_t i = 0; i < c.skipped.size(); ++i) {
      EXPECT_NE(cue.skipped[i].find(c.skipped[i]), std::string::npos) << c.name << ": " << cue.skipped[i];
    }
  }
}

TEST_F(AlbumCueSheets, NamesComposeAsTagNamesElseTheFileAndTheNumber) {
  const AlbumCue cue = ParseAlbumCue(kTwoFiles, Sheet());
  ASSERT_EQ(cue.tracks.size(), 4u);
  // The bytes e2 80 93 are an en dash in UTF-8. Artist and title are joined by it; with neither
  // tag, the file's name and the track number stand in.
  EXPECT_EQ(CueTrackName(cue.tracks[0]), "Singer \xe2\x80\x93 First");
  EXPECT_EQ(CueTrackName(cue.tracks[1]), "The Band \xe2\x80\x93 Second");
  const AlbumCue bare = ParseAlbumCue("FILE one.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", Sheet());
  ASSERT_EQ(bare.tracks.size(), 1u);
  EXPECT_EQ(CueTrackName(bare.tracks[0]), "one.wav #1");
}

// Outside input must end in a line and never in a hang, a crash or a wait on a writer: a sheet
// that is a FIFO or too large is refused by the reader, and libcue survives random text.
TEST_F(AlbumCueSheets, HostileSheetsGiveALine) {
  ASSERT_EQ(::mkfifo(dir_.File("fifo.cue").c_str(), 0600), 0);
  EXPECT_TRUE(ReadAlbumCue(dir_.File("fifo.cue")).tracks.empty());
  EXPECT_EQ(ReadAlbumCue(dir_.File("fifo.cue")).skipped.size(), 1u);
  // The run of x alone fills the limit, so the sheet is over it whatever the constant is. The rest
  // is a valid sheet, which leaves size as the reason for the refusal.
  const std::string huge = std::string(kTwoFiles) + "REM " + std::string(kCueSheetMaxBytes, 'x') + "\n";
  const ListEntries entries = CueSheetEntries(Sheet(), huge);
  EXPECT_TRUE(entries.paths.empty());
  ASSERT_EQ(entries.skipped.size(), 1u);
  EXPECT_NE(entries.skipped[0].find("too large"), std::string::npos);
  // A fixed seed gives the same 200 sheets on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // Words of the cue grammar get further into the parser than random bytes would. Among them are a
  // time with seconds and frames out of range and 4294967295, the largest 32-bit unsigned value.
  const std::string words[] = {"FILE ", "TRACK ", "INDEX ", "AUDIO", "\"", "01 ", "99:99:99", "\n", "TITLE ",
                               "PERFORMER ", "one.wav ", "WAVE", "-", "4294967295 ", "REM ", "FLAGS DCP", " "};
  for (int round = 0; round < 200; ++round) {
    std::string sheet;
    for (int i = 0; i < 60; ++i) sheet += words[random() % std::size(words)];
    const AlbumCue cue = ParseAlbumCue(sheet, Sheet());
    for (const CueTrack& t : cue.tracks) {
      EXPECT_GE(t.start, 0.0) << sheet;
      // The rule that players of a track rely on: the end is either open (0) or after the start,
      // so a length is never zero or negative.
      EXPECT_TRUE(t.end == 0 || t.end > t.start) << sheet;
    }
  }
}

TEST(CueTrackRefs, OnlyASheetAndATrackNumberMakeOne) {
  struct Case {
    const char* path;
    bool is;
    const char* sheet;
    int track;
  };
  // The number runs from 1 to 99, the suffix matches in either case, and the split is at the last
  // '#': "/m/a#b.cue#99" is track 99 of "/m/a#b.cue".
  const Case cases[] = {
      {"/m/album.cue#3", true, "/m/album.cue", 3},   {"/m/ALBUM.CUE#12", true, "/m/ALBUM.CUE", 12},
      {"/m/a#b.cue#99", true, "/m/a#b.cue", 99},     {"/m/album.cue#0", false, "", 0},
      {"/m/album.cue#100", false, "", 0},            {"/m/album.cue#", false, "", 0},
      {"/m/album.cue#x", false, "", 0},              {"/m/album.flac#3", false, "", 0},
      {"/m/album.cue", false, "", 0},                {"#3", false, "", 0},
  };
  for (const Case& c : cases) {
    const std::optional<CueTrackRef> ref = ParseCueTrackRef(c.path);
    ASSERT_EQ(ref.has_value(), c.is) << c.path;
    if (!ref) continue;
    EXPECT_EQ(ref->sheet, c.sheet);
    EXPECT_EQ(ref->track, c.track);
    EXPECT_EQ(CueTrackPath(ref->sheet, ref->track), c.path);
  }
}

}  // namespace
}  // namespace quimbo

// The engine's transport, events and pictures over the null device.
#include "engine_rig.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

// One way for a play to finish. With stopBeforeEnd the test returns early, so ends and minSeconds
// are compared only for plays that run to their end.
struct EndCase {
  const char* name;
  card::NullBackend::Config device;
  bool stopBeforeEnd;
  int ends;             // end-of-stream events a receiver keeps
  double minSeconds;    // the end comes no sooner (real-time pace)
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
class EndOfStream : public ::testing::TestWithParam<EndCase> {};

card::NullBackend::Config Device(bool available, bool unpaced) {
  card::NullBackend::Config c;
  c.available = available;
  c.unpaced = unpaced;
  return c;
}

// Plays 0.6 s of sound and counts the end events. The Stop branch checks that the position freezes
// and no end is posted; the other checks the pace, the count, the final state and the order of the
// state changes.
TEST_P(EndOfStream, ArrivesOnceAtTheNaturalEndAndNeverAfterStop) {
  const EndCase& k = GetParam();
  tm::TempDir dir;
  const std::string path = dir.File("in.flac");
  tm::WriteAudio(path, tm::Sine(440, 0.5, 0.6, 44100, 2), tm::AudioFormat::kFlac);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard(nullptr, k.device));
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine.Open(path));
  if (k.stopBeforeEnd) {
    // Stop has to hit a play that is under way, or there would be no position to keep.
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.1; }));
    engine.Stop();
    EXPECT_EQ(engine.State(), kStateStopped);
    const double at = engine.Position();
    EXPECT_GT(at, 0.05) << "Stop keeps the position";
    // Longer than what is left of the 0.6 s, so a play that went on in spite of Stop would have
    // posted its end by now.
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(engine.Position(), at);
    EXPECT_EQ(log.Ends(), 0);
    return;
  }
  ASSERT_TRUE(log.WaitForEnd());
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(took, k.minSeconds);
  // WaitForEnd returns at the first end; the pause gives a second one time to show up in the
  // counts below.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(log.Ends(engine.Serial()), k.ends);
  // Serial 0 counts the ends of every serial, so this also catches one that a receiver would drop.
  EXPECT_EQ(log.Ends(), k.ends);
  EXPECT_EQ(engine.State(), kStateStopped);
  EXPECT_NEAR(engine.Position(), 0.6, 0.001) << "after the end the position stays there";
  // The state changes, in order: opened (stopped), playing, stopped at the end.
  std::vector<int32_t> states;
  for (const auto& e : log.All()) {
    if (e.kind == EngineEvent::Kind::kPlayStateChange) states.push_back(e.newState);
  }
  EXPECT_EQ(states, (std::vector<int32_t>{kStateStopped, kStatePlaying, kStateStopped}));
}

// Without a device the play must still take real time, hence the same 0.55 s as with one, a little
// under the 0.6 s of sound. The unpaced device may finish at once, so its bound is 0.
INSTANTIATE_TEST_SUITE_P(Cases, EndOfStream,
                         ::testing::Values(EndCase{"device", Device(true, false), false, 1, 0.55},
                                           EndCase{"no_device", Device(false, false), false, 1, 0.55},
                                           EndCase{"unpaced_device", Device(true, true), false, 1, 0.0},
                                           EndCase{"stopped", Device(true, false), true, 0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opens b while a is still playing. Serial() must change with the second Open, so that a receiver
// can tell late events of a from those of b.
TEST(MediaEngine, EventsOfAnEarlierFileCarryAnOlderSerial) {
  tm::TempDir dir;
  const std::string a = dir.File("a.wav"), b = dir.File("b.wav");
  tm::WriteAudio(a, tm::Sine(440, 0.5, 0.3, 48000, 2), tm::AudioFormat::kWavS16);
  tm::WriteAudio(b, tm::Sine(440, 0.5, 0.3, 48000, 2), tm::AudioFormat::kWavS16);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  ASSERT_TRUE(engine.Open(a));
  const uint64_t first = engine.Serial();
  ASSERT_TRUE(engine.Open(b));
  EXPECT_NE(engine.Serial(), first);
  ASSERT_TRUE(log.WaitForEnd());
  // By now more than a's own 0.3 s have gone by, so an end posted for it would be in the log.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(log.Ends(engine.Serial()), 1);
  EXPECT_EQ(log.Ends(), 1) << "the replaced file never ends";
}

TEST(MediaEngine, SeekWhileStoppedOrPausedChangesOnlyThePosition) {
  tm::TempDir dir;
  const std::string path = dir.File("in.wav");
  tm::WriteAudio(path, tm::Sine(440, 0.5, 2.0, 48000, 2), tm::AudioFormat::kWavS16);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  // Keeps Open from starting the play, so the seeks below meet a stopped engine.
  engine.SetAutoStart(false);
  ASSERT_TRUE(engine.Open(path));
  engine.Seek(1.0);
  EXPECT_EQ(engine.Position(), 1.0);
  EXPECT_EQ(engine.State(), kStateStopped);
  engine.Seek(5.0);
  EXPECT_EQ(engine.Position(), 2.0) << "clamped to the length";
  engine.Seek(-1.0);
  EXPECT_EQ(engine.Position(), 0.0);
  engine.Seek(1.0);
  engine.Play();
  ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 1.05; }));
  engine.Pause();
  engine.Seek(0.25);
  // A clock still running after Pause would move the position off 0.25 in this time.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(engine.Position(), 0.25);
  EXPECT_EQ(engine.State(), kStatePaused);
}

// An unpaced card takes sound only when some is ready: a seek made while the ring holds a
// full ring of the old segment must still be heard and end.
TEST(MediaEngine, UnpacedCardEndsAPlayPausedAndSeekedWithAFullRing) {
  tm::TempDir dir;
  const std::string path = dir.File("in.wav");
  tm::WriteAudio(path, tm::Sine(440, 0.5, 3.0, 48000, 2), tm::AudioFormat::kWavS16);
  EventLog log;
  // The test keeps its own reference to the card, to ask it below whether a voice's ring is full.
  const std::shared_ptr<card::SoundCard> card = NullCard(nullptr, Device(true, true));
  MediaEngine engine(log.Poster(), card);
  engine.SetAutoStart(false);
  ASSERT_TRUE(engine.Open(path));
  engine.Play();
  engine.Pause();
  ASSERT_EQ(engine.State(), kStatePaused);
  // The seek must come when the ring is full of sound from the file's start; seeking sooner would
  // miss the case this test is for.
  ASSERT_TRUE(WaitUntil([&] { return card->AnyVoiceFull(); })) << "the decoder fills the ring meanwhile";
  engine.Seek(1.0);
  engine.Play();
  ASSERT_TRUE(log.WaitForEnd()) << "stuck at " << engine.Position();
  EXPECT_NEAR(engine.Position(), 3.0, 0.001);
  // The same voice, left full by a paused play, serves the next file.
  engine.Seek(0.0);
  engine.Play();
  engine.Pause();
  ASSERT_TRUE(WaitUntil([&] { return card->AnyVoiceFull(); }));
  // The first play's end is still in the log and would satisfy the WaitForEnd below at once.
  log.Clear();
  ASSERT_TRUE(engine.Open(path));
  // Auto start is still off, so the newly opened file needs its own Play.
  engine.Play();
  ASSERT_TRUE(log.WaitForEnd()) << "stuck at " << engine.Position();
}

TEST(MediaEngine, VideoIsLetterboxedAndCoverArtIsNoPicture) {
  tm::TempDir dir;
  const std::string video = dir.File("v.mkv"), cover = dir.File("c.mp3");
  tm::VideoSpec spec;
  spec.width = 320;
  spec.height = 240;
  spec.audio = tm::Sine(440, 0.3, 1.0, 48000, 2);
  tm::WriteVideo(video, spec);
  tm::WriteMp3WithCover(cover, tm::Sine(440, 0.3, 0.5, 44100, 2));

  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  ASSERT_TRUE(engine.Open(cover));
  EXPECT_EQ(engine.ImageSourceWidth(), 0);
  VideoFrame frame;
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(engine.CurrentVideoFrame(frame));

  // 4:3 letterboxed in the size the caller asks for: the middle rows lit, the bars black.
  struct Case {
    // Rows from firstLit up to but not including endLit hold the picture.
    int width, height, firstLit, endLit;
  };
  // At 130 wide a 4:3 picture is 97.5 rows high, taken as 98: rows 6 to 103, with 6 black rows
  // above and 7 below. At 64 wide it is 48 rows, with 8 on each side.
  for (const Case& c : {Case{130, 111, 6, 104}, Case{64, 64, 8, 56}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    engine.SetPictureSize(c.width, c.height);
    ASSERT_TRUE(engine.Open(video));
    EXPECT_EQ(engine.ImageSourceWidth(), 320);
    // The first picture is not there as soon as Open returns, so the test polls for it.
    ASSERT_TRUE(WaitUntil([&] { return engine.CurrentVideoFrame(frame); }));
    ASSERT_EQ(frame.width, c.width);
    ASSERT_EQ(frame.height, c.height);
    ASSERT_EQ(frame.pixels.size(), size_t(c.width * c.height));
    auto row = [&](int y) { return &frame.pixels[size_t(y) * c.width]; };
    // The outermost and innermost row of each bar, here 0, 5, 104 and 110 for the 111-row case,
    // must be opaque black over the full width. A picture one row too high or misplaced by a row
    // would show up here.
    for (int y : {0, c.firstLit - 1, c.endLit, c.height - 1}) {
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(row(y)[x], 0xff000000u) << x << "," << y;
    }
    int lit = 0;
    for (int y = c.firstLit; y < c.endLit; ++y) {
      // The mask leaves out the alpha byte, which is set in black pixels too. Dark spots in the
      // picture are allowed for: more than half lit is enough.
      for (int x = 0; x < c.width; ++x) lit += (row(y)[x] & 0xffffffu) != 0;
    }
    EXPECT_GT(lit, c.width * (c.endLit - c.firstLit) / 2) << "the picture fills the middle";
    // Pictures follow the sound clock: later ones come while it plays.
    const uint64_t first = frame.sequence;
    ASSERT_TRUE(WaitUntil([&] { return engine.CurrentVideoFrame(frame) && frame.sequence > first + 5; }));
    // Counts by serial because the log is not cleared between rounds: in the second one the first
    // video's end is already there. Waiting also lets this play finish before the next Open.
    ASSERT_TRUE(WaitUntil([&] { return log.Ends(engine.Serial()) == 1; }));
  }
}

// Nobody asked for pictures: the file plays to its end on the sound and no picture is made.
TEST(MediaEngine, WithoutAPictureSizeAVideoPlaysWithoutPictures) {
  tm::TempDir dir;
  const std::string video = dir.File("v.mkv");
  tm::VideoSpec spec;
  spec.audio = tm::Sine(440, 0.3, 0.5, 48000, 2);
  tm::WriteVideo(video, spec);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  ASSERT_TRUE(engine.Open(video));
  // The file does have a picture stream, so the missing frame below is due to no size having been
  // set.
  EXPECT_GT(engine.ImageSourceWidth(), 0);
  ASSERT_TRUE(log.WaitForEnd());
  VideoFrame frame;
  EXPECT_FALSE(engine.CurrentVideoFrame(frame));
}

// The spec is given no sound, so there is no sound clock to follow: the position must advance and
// the end must come from the pictures' timing alone.
TEST(MediaEngine, PictureOnlyFilePlaysOnItsOwnClock) {
  tm::TempDir dir;
  const std::string video = dir.File("v.avi");
  tm::VideoSpec spec;
  spec.codec = tm::VideoCodec::kMjpeg;
  spec.seconds = 0.8;
  tm::WriteVideo(video, spec);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  ASSERT_TRUE(engine.Open(video));
  EXPECT_NEAR(engine.Duration(), 0.8, 0.05);
  ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.3; }));
  ASSERT_TRUE(log.WaitForEnd());
  EXPECT_EQ(log.Ends(engine.Serial()), 1);
}

}  // namespace
}  // namespace quimbo::media::test

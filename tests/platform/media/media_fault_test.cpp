// Files that once crashed, hung or misled the engine: every open path on files without stated
// lengths, absurd header fields, a pause at the very end, seeks far past any length, FFmpeg's
// own log.
#include <time.h>

#include <cfloat>
#include <cstring>
#include <sstream>

#include "engine_rig.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

// CLOCK_PROCESS_CPUTIME_ID adds up the CPU time of all threads of the process, so work on the
// engine's own threads counts too, while a sleeping thread adds nothing. Only the difference
// between two calls is of use.
double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// ---- every open path ---------------------------------------------------------------------------
// Files whose header states no length, and short ones: opened for measuring and then played, or
// played, stopped and played again.

enum class Made { kMp3WithoutInfoTag, kShortWav, kAdts, kPipedWav, kPipedFlac };
// Only kAutoStart leaves the start of the play to Open; the other two switch auto start off, check
// that the engine is stopped after Open, and call Play themselves.
enum class Route { kAutoStart, kPlayAfterProbe, kPlayAgainAfterStop };
struct OpenCase {
  const char* name;
  Made made;
  Route route;
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of its raw bytes, so it has to stay in the same namespace as OpenCase.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
class OpenPath : public ::testing::TestWithParam<OpenCase> {};

// Returns the path and the length it was made with.
std::pair<std::string, double> MakeFile(const tm::TempDir& dir, Made made) {
  switch (made) {
    case Made::kMp3WithoutInfoTag: {
      const std::string path = dir.File("plain.mp3");
      tm::WriteMp3WithoutInfoTag(path, tm::Sine(440, 0.5, 1.0, 44100, 2));
      return {path, 1.0};
    }
    case Made::kShortWav: {
      // As desktop sound themes ship them: a fraction of a second, mono, a low rate.
      const std::string path = dir.File("click.wav");
      tm::WriteAudio(path, tm::Sine(880, 0.5, 0.15, 22050, 1), tm::AudioFormat::kWavS16);
      return {path, 0.15};
    }
    case Made::kAdts: {
      const std::string path = dir.File("raw.aac");
      tm::WriteAdts(path, tm::Sine(440, 0.5, 0.6, 44100, 2));
      return {path, 0.6};
    }
    case Made::kPipedWav: {
      // Written to a pipe: the sizes in the header were never filled in.
      const std::string path = dir.File("piped.wav");
      tm::WriteAudio(path, tm::Sine(440, 0.5, 0.5, 44100, 2), tm::AudioFormat::kWavS16);
      std::vector<uint8_t> bytes = tm::ReadBytes(path);
      // The RIFF size sits at byte 4 and the data chunk's size right behind its four-letter id.
      // Both get all bits set, as a writer that cannot seek back leaves them, while the samples
      // stay whole.
      tm::PutLE(bytes, 4, 0xffffffffu, 4);
      tm::PutLE(bytes, tm::FindBytes(bytes, "data") + 4, 0xffffffffu, 4);
      tm::WriteBytes(path, bytes);
      return {path, 0.5};
    }
    case Made::kPipedFlac: {
      // Written to a pipe: the stream info block has no sample count.
      const std::string path = dir.File("piped.flac");
      tm::WriteAudio(path, tm::Sine(440, 0.5, 0.5, 44100, 2), tm::AudioFormat::kFlac);
      std::vector<uint8_t> bytes = tm::ReadBytes(path);
      // STREAMINFO's data starts at byte 8 of the file, and its 36-bit sample count covers the low
      // half of byte 21 and bytes 22 to 25. The mask keeps the upper half of byte 21, which
      // belongs to the bits per sample; a count of zero means unknown in FLAC.
      bytes[21] &= 0xf0;
      tm::PutBE(bytes, 22, 0, 4);
      tm::WriteBytes(path, bytes);
      return {path, 0.5};
    }
  }
  // Reached only by a value outside the enumerators; each case above returns its own path and
  // length.
  return {};
}

TEST_P(OpenPath, PlaysToItsEndOnce) {
  const OpenCase& k = GetParam();
  tm::TempDir dir;
  const auto [path, seconds] = MakeFile(dir, k.made);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  // Has to come before Open, since the start of the play is decided there.
  engine.SetAutoStart(k.route == Route::kAutoStart);
  ASSERT_TRUE(engine.Open(path));
  // Files without a stated length have an estimate from the bit rate, or none yet.
  if (engine.Duration() != 0.0) {
    EXPECT_NEAR(engine.Duration(), seconds, 0.1);
  }
  if (k.route != Route::kAutoStart) {
    EXPECT_EQ(engine.State(), kStateStopped);
    engine.Play();
  }
  // Checked without waiting: the state must already be playing when Open (with auto start) or Play
  // returns.
  EXPECT_EQ(engine.State(), kStatePlaying);
  if (k.route == Route::kPlayAgainAfterStop) {
    // Stop is to interrupt a play that is really under way. The threshold is small because the
    // shortest file lasts only 0.15 s, which leaves about 0.12 s in which to stop it.
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.03; }));
    engine.Stop();
    EXPECT_EQ(engine.State(), kStateStopped);
    engine.Play();
    EXPECT_EQ(engine.State(), kStatePlaying);
  }
  ASSERT_TRUE(log.WaitForEnd());
  // WaitForEnd is satisfied by the first end, so a second one posted just after it would go unseen
  // without this pause. The count also covers the play cut off by Stop, which must post no end of
  // its own.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.Ends(), 1);
  EXPECT_EQ(engine.State(), kStateStopped);
  // Without an Info tag the encoder's delay and padding (up to 50 ms) are heard too.
  EXPECT_NEAR(engine.Position(), seconds, 0.06);
  EXPECT_NEAR(engine.Duration(), engine.Position(), 0.002) << "once played, the length is what was heard";
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenPath,
    ::testing::Values(OpenCase{"mp3_auto", Made::kMp3WithoutInfoTag, Route::kAutoStart},
                      OpenCase{"mp3_probe_play", Made::kMp3WithoutInfoTag, Route::kPlayAfterProbe},
                      OpenCase{"mp3_stop_play", Made::kMp3WithoutInfoTag, Route::kPlayAgainAfterStop},
                      OpenCase{"wav_auto", Made::kShortWav, Route::kAutoStart},
                      OpenCase{"wav_probe_play", Made::kShortWav, Route::kPlayAfterProbe},
                      OpenCase{"wav_stop_play", Made::kShortWav, Route::kPlayAgainAfterStop},
                      OpenCase{"adts_auto", Made::kAdts, Route::kAutoStart},
                      OpenCase{"adts_probe_play", Made::kAdts, Route::kPlayAfterProbe},
                      OpenCase{"adts_stop_play", Made::kAdts, Route::kPlayAgainAfterStop},
                      OpenCase{"piped_wav_probe_play", Made::kPipedWav, Route::kPlayAfterProbe},
                      OpenCase{"piped_wav_stop_play", Made::kPipedWav, Route::kPlayAgainAfterStop},
                      OpenCase{"piped_flac_probe_play", Made::kPipedFlac, Route::kPlayAfterProbe},
                      OpenCase{"piped_flac_stop_play", Made::kPipedFlac, Route::kPlayAgainAfterStop}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a pause at the drained end ----------------------------------------------------------------

TEST(MediaEngine, PausedAtTheDrainedEndWaitsWithoutSpinning) {
  tm::TempDir dir;
  const std::string path = dir.File("short.wav");
  tm::WriteAudio(path, tm::Sine(440, 0.5, 0.2, 48000, 2), tm::AudioFormat::kWavS16);
  int caught = 0;
  double worst = 0;
  // Whether the pause lands in the short window is a matter of timing, so the file is played up to
  // 25 times, until three pauses have landed. The number that did is recorded as a property below.
  for (int attempt = 0; attempt < 25 && caught < 3; ++attempt) {
    // A new log and engine for each attempt, so that the end of an earlier play cannot count
    // against this one. Open alone starts the play here, as auto start is not switched off.
    EventLog log;
    MediaEngine engine(log.Poster(), NullCard());
    ASSERT_TRUE(engine.Open(path));
    // The position reaches the length the moment the last frame has been heard; pausing then
    // lands between the sound running out and the decoder noticing it.
    while (engine.State() == kStatePlaying && engine.Position() < engine.Duration()) std::this_thread::yield();
    engine.Pause();
    if (engine.State() != kStatePaused) continue;  // the end came first this time
    ++caught;
    // The test thread sleeps through the measured 0.3 s, so what is used belongs to the other
    // threads. One thread spinning would use close to 0.3 s; the limit of 0.06 s is a fifth of one
    // core.
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(300ms);
    const double used = ProcessCpuSeconds() - before;
    worst = std::max(worst, used);
    EXPECT_LT(used, 0.06) << "a paused engine does nothing";
    EXPECT_EQ(log.Ends(), 0) << "a pause is no end";
    engine.Play();
    ASSERT_TRUE(log.WaitForEnd()) << "playing on from the end ends it";
    // Counted for the current serial only, so the end must belong to the play that Play has just
    // resumed.
    EXPECT_EQ(log.Ends(engine.Serial()), 1);
  }
  RecordProperty("pausedAtTheEnd", caught);
  RecordProperty("worstCpuMicroseconds", static_cast<int>(worst * 1e6));
}

// ---- header fields at absurd values ------------------------------------------------------------

struct FormatCase {
  const char* name;
  uint32_t rate;
  uint16_t channels;
  bool opens;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
class StatedFormat : public ::testing::TestWithParam<FormatCase> {};

// A 16-bit WAV of 0.3 s of stereo sound whose header states `rate` and `channels` (the bytes
// stay what they are).
std::string WavStating(const tm::TempDir& dir, uint32_t rate, uint16_t channels) {
  const std::string path = dir.File("stating.wav");
  tm::WriteAudio(path, tm::Sine(440, 0.5, 0.3, 48000, 2), tm::AudioFormat::kWavS16);
  std::vector<uint8_t> bytes = tm::ReadBytes(path);
  const std::ptrdiff_t fmt = tm::FindBytes(bytes, "fmt ");
  if (fmt < 0) throw std::runtime_error("no fmt chunk");
  // Offsets count from the chunk's id: 4 bytes of id, 4 of size and 2 of format tag put the
  // channels at 10, the rate at 12, the bytes per second at 16 and the bytes per frame at 20. The
  // bits per sample at 22 stay as written.
  tm::PutLE(bytes, fmt + 10, channels, 2);
  tm::PutLE(bytes, fmt + 12, rate, 4);
  // Kept consistent with the stated rate and channels, so that those are what the engine has to
  // judge. The product is taken in 64 bits and cut to the field's 32: 0xffffffff * 2 * 2 becomes
  // 0xfffffffc.
  tm::PutLE(bytes, fmt + 16, static_cast<uint64_t>(rate) * 2 * channels & 0xffffffffu, 4);
  tm::PutLE(bytes, fmt + 20, 2u * channels & 0xffffu, 2);
  tm::WriteBytes(path, bytes);
  return path;
}

TEST_P(StatedFormat, IsRefusedCleanlyOrPlayed) {
  const FormatCase& k = GetParam();
  tm::TempDir dir;
  const std::string path = WavStating(dir, k.rate, k.channels);
  const std::string next = dir.File("next.wav");
  tm::WriteAudio(next, tm::Sine(440, 0.5, 0.2, 48000, 2), tm::AudioFormat::kWavS16);
  // Both ways of starting must give the same answer from Open, and each gets an engine of its own.
  for (bool autoStart : {false, true}) {
    EventLog log;
    MediaEngine engine(log.Poster(), NullCard());
    engine.SetAutoStart(autoStart);
    EXPECT_EQ(engine.Open(path), k.opens) << "autoStart " << autoStart;
    if (!k.opens) {
      // A refused file leaves nothing behind: no open file and no length, and the separate probe
      // reports none either.
      EXPECT_EQ(engine.State(), kStateNothingOpen);
      EXPECT_EQ(engine.Duration(), 0.0);
      EXPECT_EQ(ProbeDuration(path), 0.0);
    } else {
      if (!autoStart) engine.Play();
      // The bytes hold 0.3 * 48000 * 2 = 28800 samples, and the header only changes how fast they
      // are used up: 1.8 s at 8000 Hz stereo, 0.6 s as 48000 Hz mono, 0.075 s with 8 channels.
      EXPECT_NEAR(engine.Duration(), 0.3 * 48000 * 2 / (double(k.rate) * k.channels), 0.01);
      ASSERT_TRUE(log.WaitForEnd());
    }
    // Without this the end of the first file would satisfy the wait below before the next file had
    // played. The same engine goes on to that file, which shows that neither a refusal nor an odd
    // format keeps it from working.
    log.Clear();
    ASSERT_TRUE(engine.Open(next));
    if (!autoStart) engine.Play();
    ASSERT_TRUE(log.WaitForEnd());
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, StatedFormat,
                         ::testing::Values(FormatCase{"rate_zero", 0, 2, false}, FormatCase{"rate_one", 1, 2, false},
                                           FormatCase{"rate_below_1000", 999, 2, false},
                                           FormatCase{"rate_six_hundred_million", 600000000, 2, false},
                                           FormatCase{"rate_max", 0xffffffffu, 2, false},
                                           FormatCase{"channels_100", 48000, 100, false},
                                           FormatCase{"rate_8000", 8000, 2, true},
                                           FormatCase{"rate_192000", 192000, 2, true},
                                           FormatCase{"channels_1", 48000, 1, true},
                                           FormatCase{"channels_8", 48000, 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Absurd { kOpusGranule, kMp3XingFrames, kRf64DataSize };
struct LengthCase {
  const char* name;
  Absurd kind;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
class StatedLength : public ::testing::TestWithParam<LengthCase> {};

// A 1 s file whose header states a length it cannot hold.
std::string MakeAbsurdLength(const tm::TempDir& dir, Absurd kind) {
  std::string path;
  std::vector<uint8_t> bytes;
  switch (kind) {
    case Absurd::kOpusGranule: {
      path = dir.File("long.opus");
      tm::WriteOpus(path, tm::Sine(440, 0.5, 1.0, 48000, 2));
      bytes = tm::ReadBytes(path);
      std::ptrdiff_t last = -1;
      // Walks from page to page, starting one byte past each match, and keeps the last, because
      // the length of an Ogg stream is read from the granule position of its last page.
      for (std::ptrdiff_t at = tm::FindBytes(bytes, "OggS"); at >= 0; at = tm::FindBytes(bytes, "OggS", at + 1)) last = at;
      // The granule position is 8 little-endian bytes at offset 6 of the page. Opus counts it at
      // 48 kHz, so 2^62 states about 9.6e13 s.
      tm::PutLE(bytes, last + 6, uint64_t(1) << 62, 8);
      // Each page's checksum covers its header as well; with the old one the changed page would be
      // dropped as damaged and its length never looked at.
      tm::FixOggChecksums(bytes);
      break;
    }
    case Absurd::kMp3XingFrames: {
      path = dir.File("long.mp3");
      tm::WriteAudio(path, tm::Sine(440, 0.5, 1.0, 44100, 2), tm::AudioFormat::kMp3);
      bytes = tm::ReadBytes(path);
      // The same tag goes by either name, Info for a constant bit rate and Xing for a variable
      // one. The frame count follows the 4 bytes of name and 4 of flags, big-endian; at 1152
      // samples a frame, 0xffffffff frames state about 1.1e8 s.
      std::ptrdiff_t tag = tm::FindBytes(bytes, "Info");
      if (tag < 0) tag = tm::FindBytes(bytes, "Xing");
      if (tag < 0) throw std::runtime_error("no Info tag");
      tm::PutBE(bytes, tag + 8, 0xffffffffu, 4);
      break;
    }
    case Absurd::kRf64DataSize: {
      path = dir.File("long.wav");
      tm::WriteRf64(path, tm::Sine(440, 0.5, 1.0, 44100, 2));
      bytes = tm::ReadBytes(path);
      const std::ptrdiff_t ds64 = tm::FindBytes(bytes, "ds64");
      if (ds64 < 0) throw std::runtime_error("no ds64 chunk");
      const uint64_t frames = uint64_t(44100) * 25000000;  // 2.5e7 s
      // Behind ds64's id and size come three 64-bit fields: the RIFF size at 8, the data size at
      // 16 and the sample count at 24. The last two are made to agree, at 4 bytes a frame, so
      // neither gives the other away.
      tm::PutLE(bytes, ds64 + 16, frames * 4, 8);
      tm::PutLE(bytes, ds64 + 24, frames, 8);
      break;
    }
  }
  tm::WriteBytes(path, bytes);
  return path;
}

TEST_P(StatedLength, ThatTheFileCannotHoldIsNotBelieved) {
  tm::TempDir dir;
  const std::string path = MakeAbsurdLength(dir, GetParam().kind);
  // The probe and the engine are held to the same bound. Zero passes, as it stands for a length
  // not known; 3 s leaves room for a rough estimate of a 1 s file.
  const double probed = ProbeDuration(path);
  EXPECT_GE(probed, 0.0);
  EXPECT_LT(probed, 3.0) << "an estimate from size and bit rate, or unknown";
  for (bool autoStart : {false, true}) {
    EventLog log;
    MediaEngine engine(log.Poster(), NullCard());
    engine.SetAutoStart(autoStart);
    ASSERT_TRUE(engine.Open(path));
    EXPECT_GE(engine.Duration(), 0.0);
    EXPECT_LT(engine.Duration(), 3.0);
    if (!autoStart) engine.Play();
    ASSERT_TRUE(log.WaitForEnd()) << "the decoded end decides";
    // Allows for the delay and padding of the lossy coders around the 1 s of sound.
    EXPECT_NEAR(engine.Position(), 1.0, 0.1);
    EXPECT_NEAR(engine.Duration(), engine.Position(), 1e-9) << "and is the length from then on";
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, StatedLength,
                         ::testing::Values(LengthCase{"opus_granule", Absurd::kOpusGranule},
                                           LengthCase{"mp3_xing_frames", Absurd::kMp3XingFrames},
                                           LengthCase{"rf64_data_size", Absurd::kRf64DataSize}),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture-only Matroska file whose header says it lasts 49 days.
std::string VideoWithAbsurdLength(const tm::TempDir& dir, double seconds) {
  const std::string path = dir.File("still.mkv");
  tm::VideoSpec spec;
  spec.seconds = seconds;
  tm::WriteVideo(path, spec);
  std::vector<uint8_t> bytes = tm::ReadBytes(path);
  // 44 89 is the element's id and 88 the EBML code for a size of 8 bytes, so the value starts 3
  // bytes on. All three are searched for, because a 4-byte float would not have room for the
  // double written below.
  const std::ptrdiff_t at = tm::FindBytes(bytes, "\x44\x89\x88");  // Duration, an 8-byte float
  if (at < 0) throw std::runtime_error("no Duration element");
  const double ms = 4.29e9;
  uint64_t raw = 0;
  // Copies the double's bit pattern unchanged into an integer, which PutBE can then write in the
  // big-endian order that Matroska uses.
  std::memcpy(&raw, &ms, sizeof raw);
  tm::PutBE(bytes, at + 3, raw, 8);
  tm::WriteBytes(path, bytes);
  return path;
}

TEST(MediaEngine, VideoOnlyFileEndsAfterItsLastPicture) {
  tm::TempDir dir;
  const std::string path = VideoWithAbsurdLength(dir, 0.8);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  ASSERT_TRUE(engine.Open(path));
  // With no sound in the file, the pictures alone must bring about the end. Had the stated length
  // been believed, the wait below would not see one.
  EXPECT_LT(engine.Duration(), 10.0);
  ASSERT_TRUE(log.WaitForEnd());
  EXPECT_NEAR(engine.Position(), 0.8, 0.1);
  EXPECT_NEAR(engine.Duration(), engine.Position(), 1e-9);
}

// ---- seeks far past any length -----------------------------------------------------------------

TEST(MediaEngine, SeeksFarBeyondAnyLengthStayDefined) {
  tm::TempDir dir;
  // One file states an enormous length and the other none at all, so in neither does the header
  // offer a sensible limit for the seek.
  const std::vector<std::string> files = {MakeAbsurdLength(dir, Absurd::kOpusGranule),
                                          MakeFile(dir, Made::kAdts).first};
  for (const std::string& path : files) {
    EventLog log;
    MediaEngine engine(log.Poster(), NullCard());
    engine.SetAutoStart(false);
    ASSERT_TRUE(engine.Open(path));
    // 1e18 s still fits a 64-bit integer as seconds but not as microseconds (1e24 against about
    // 9.2e18), and converting a double that is out of range is undefined in C++. DBL_MAX becomes
    // infinite as soon as it is multiplied by a rate.
    for (double far : {1e18, 1e300, DBL_MAX}) {
      engine.Seek(far);
      EXPECT_GE(engine.Position(), 0.0);
      EXPECT_LT(engine.Position(), 1e9) << path;
    }
    // The seeks so far were made while stopped. Playing from that far position must still come to
    // an end rather than hang.
    engine.Play();
    ASSERT_TRUE(log.WaitForEnd()) << path;
    engine.Seek(0);
    engine.Play();
    // Makes sure that sound is being heard, so that the next seek meets a running play and not a
    // stopped engine.
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.05; }));
    engine.Seek(DBL_MAX);
    // The log is not cleared between the plays, so the second play's end brings the count to two.
    ASSERT_TRUE(WaitUntil([&] { return log.Ends() == 2; })) << path;
  }
}

// ---- FFmpeg's own log --------------------------------------------------------------------------

TEST(MediaEngine, FfmpegSpeaksOnlyOfErrorsOncePerFileUnderTheProgramsName) {
  tm::TempDir dir;
  const tm::Audio sound = tm::Sine(440, 0.5, 1.0, 44100, 2);
  const std::string good = dir.File("good.mp3"), bad = dir.File("bad.mp3"), plain = dir.File("plain.mp3");
  tm::WriteAudio(good, sound, tm::AudioFormat::kMp3);
  tm::WriteCorrupted(good, bad, 0.3);
  tm::WriteMp3WithoutInfoTag(plain, sound);  // FFmpeg warns that its length is an estimate
  ::testing::internal::CaptureStderr();
  for (const std::string& path : {bad, plain}) {
    EventLog log;
    MediaEngine engine(log.Poster(), NullCard(nullptr, [] {
      card::NullBackend::Config c;
      c.unpaced = true;
      return c;
    }()));
    ASSERT_TRUE(engine.Open(path));
    ASSERT_TRUE(log.WaitForEnd());
    // Called only for what it makes FFmpeg say; the length itself does not matter here.
    ProbeDuration(path);
  }
  const std::string text = ::testing::internal::GetCapturedStderr();
  std::istringstream lines(text);
  std::vector<std::string> said;
  for (std::string line; std::getline(lines, line);) said.push_back(line);
  // The file without a tag must add no line at all, since FFmpeg only warns about it.
  ASSERT_LE(said.size(), 2u) << text;  // the damaged file, once for the player and once for the probe
  for (const std::string& line : said) {
    // With a start position of 0, rfind can match only at the very beginning, so this tests for a
    // prefix.
    EXPECT_EQ(line.rfind("quimbo: ", 0), 0u) << line;
    // A line about the undamaged file would fail here even if the number of lines were within the
    // limit.
    EXPECT_NE(line.find(bad), std::string::npos) << "names the file: " << line;
  }
}

}  // namespace
}  // namespace quimbo::media::test

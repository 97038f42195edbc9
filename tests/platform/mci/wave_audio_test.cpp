// The "waveaudio" device: takes from SDL's disk input saved as one wave file, the header of each
// format, a save that fails beside an existing file, playback through the card, an hour on the
// null input's fast clock.
#include "platform/mci/wave_audio_device.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/card/null_backend.h"
#include "platform/card/sound_card.h"
#include "platform/media/media_engine.h"
#include "null_card.h"
#include "test_media.h"

namespace quimbo::mci {
namespace {

namespace tm = quimbo::testmedia;
using namespace std::chrono_literals;

class Notes {
 public:
  MciPoster Poster() {
    return [this](const MciNotification& n) {
      std::lock_guard<std::mutex> lock(mu_);
      notes_.push_back(n);
      cv_.notify_all();
    };
  }
  bool WaitFor(uint32_t code, std::chrono::milliseconds limit = 10s) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] {
      for (const auto& n : notes_) {
        if (n.code == code) return true;
      }
      return false;
    });
  }
  std::vector<uint32_t> Codes() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<uint32_t> c;
    for (const auto& n : notes_) c.push_back(n.code);
    return c;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<MciNotification> notes_;
};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

uint32_t StatusOf(IWaveAudio& dev, MCIDEVICEID id, uint32_t item) {
  uint32_t v = 0;
  EXPECT_EQ(dev.Status(id, item, v), 0u);
  return v;
}

using testmedia::WaitUntil;

// The frame number each sample of a frame carries in the input: 16 bits a counter, 8 bits its
// low byte.
struct FormatCase {
  const char* name;
  WaveFormat format;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
class WaveRecordFromDisk : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WaveRecordFromDisk, TwoTakesSaveAsOneFileInOrderWithTheFormatInItsHeader) {
  const WaveFormat f = GetParam().format;
  tm::TempDir dir;
  // The input: 6 s of frames numbered 0, 1, 2, ... (16 bits: the number; 8 bits: its low byte).
  const std::string input = dir.File("in.raw");
  {
    std::ofstream out(input, std::ios::binary);
    for (int n = 0; n < f.rate * 6; ++n) {
      for (int c = 0; c < f.channels; ++c) {
        if (f.bits == 8) {
          out.put(static_cast<char>(n & 0xFF));
        } else {
          out.put(static_cast<char>(n & 0xFF));
          out.put(static_cast<char>((n >> 8) & 0xFF));
        }
      }
    }
  }
  tm::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  tm::ScopedEnv in("SDL_DISKAUDIOFILEIN", input.c_str());
  tm::ScopedEnv out("SDL_DISKAUDIOFILE", dir.File("out.raw").c_str());
  Notes notes;
  WaveAudioOptions o;
  o.spoolFolder = dir.Path();
  o.card = std::make_shared<card::SoundCard>(std::make_unique<card::NullBackend>());
  WaveAudioDevice dev(notes.Poster(), o);
  const MCIDEVICEID id = dev.Open();
  ASSERT_NE(id, 0u);
  ASSERT_EQ(dev.SetFormat(id, f), 0u);
  std::string cause;
  for (int take = 0; take < 2; ++take) {
    const uint32_t from = StatusOf(dev, id, MCI_STATUS_LENGTH);
    ASSERT_EQ(dev.Record(id, MCI_NOTIFY), 0u);
    EXPECT_EQ(StatusOf(dev, id, MCI_STATUS_MODE), MCI_MODE_RECORD);
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(dev, id, MCI_STATUS_LENGTH) >= from + 300; }));
    ASSERT_EQ(dev.Stop(id), 0u);
    EXPECT_EQ(StatusOf(dev, id, MCI_STATUS_MODE), MCI_MODE_STOP);
  }
  EXPECT_EQ(notes.Codes(), (std::vector<uint32_t>{MCI_NOTIFY_ABORTED, MCI_NOTIFY_ABORTED}));
  const uint32_t lengthMs = StatusOf(dev, id, MCI_STATUS_LENGTH);
  EXPECT_EQ(StatusOf(dev, id, MCI_STATUS_POSITION), lengthMs) << "a take ends at the recording's end";
  const std::string saved = dir.File("take.wav");
  ASSERT_EQ(dev.Save(id, saved, &cause), 0u) << cause;
  EXPECT_EQ(dev.DroppedBytes(id), 0);

  const std::vector<uint8_t> w = ReadFile(saved);
  ASSERT_GE(w.size(), 44u);
  EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(w.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(Le(w, 20, 2), 1u) << "PCM";
  EXPECT_EQ(Le(w, 22, 2), uint32_t(f.channels));
  EXPECT_EQ(Le(w, 24, 4), uint32_t(f.rate));
  EXPECT_EQ(Le(w, 28, 4), uint32_t(f.BytesPerSecond()));
  EXPECT_EQ(Le(w, 32, 2), uint32_t(f.BlockAlign()));
  EXPECT_EQ(Le(w, 34, 2), uint32_t(f.bits));
  EXPECT_EQ(std::memcmp(w.data() + 36, "data", 4), 0);
  const size_t data = Le(w, 40, 4);
  ASSERT_EQ(w.size(), 44 + data);
  EXPECT_EQ(Le(w, 4, 4), 36 + data);
  ASSERT_EQ(data % f.BlockAlign(), 0u);
  EXPECT_NEAR(double(data) / f.BytesPerSecond() * 1000, lengthMs, 1.0);
  // Both takes, sample for sample: runs of consecutive input frames, the second after the first.
  const int mask = f.bits == 8 ? 0xFF : 0xFFFF;
  const size_t frames = data / f.BlockAlign();
  int breaks = 0;
  auto frameAt = [&](size_t i) {
    const size_t at = 44 + i * f.BlockAlign();
    for (int c = 1; c < f.channels; ++c) EXPECT_EQ(Le(w, at, f.bits / 8), Le(w, at + c * f.bits / 8, f.bits / 8));
    return int(Le(w, at, f.bits / 8));
  };
  for (size_t i = 1; i < frames; ++i) {
    if (frameAt(i) != ((frameAt(i - 1) + 1) & mask)) ++breaks;
  }
  EXPECT_LE(breaks, 1) << "samples lost or out of order within a take";
  EXPECT_GE(frames, size_t(f.rate) * 6 / 10);
  EXPECT_EQ(dev.Close(id), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveRecordFromDisk,
                         ::testing::Values(FormatCase{"mono_8bit_11025", WaveFormat{1, 11025, 8}},
                                           FormatCase{"stereo_16bit_44100", WaveFormat{2, 44100, 16}}),
                         [](const auto& info) { return std::string(info.param.name); });

WaveAudioOptions NullInput(const tm::TempDir& dir, double speed, int64_t limitFrames = 0,
                           std::shared_ptr<card::SoundCard> card = nullptr) {
  WaveAudioOptions o;
  o.spoolFolder = dir.Path();
  o.card = card ? std::move(card) : std::make_shared<card::SoundCard>(std::make_unique<card::NullBackend>());
  o.makeCapture = [=] { return std::make_unique<NullCapture>(speed, 1024, limitFrames); };
  return o;
}

// A save that cannot be written, beside an existing file: the folder is read-only, or the file
// outgrows what the process may write (as the disk filling up would).
struct SaveFailCase {
  const char* name;
  bool readOnlyFolder;
  int err;
};
void PrintTo(const SaveFailCase& c, std::ostream* os) { *os << c.name; }
class WaveSaveFails : public ::testing::TestWithParam<SaveFailCase> {};

TEST_P(WaveSaveFails, LeavesTheExistingFileWholeAndSaysWhy) {
  const SaveFailCase& k = GetParam();
  if (k.readOnlyFolder && ::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop the superuser";
  tm::TempDir dir;
  const std::string folder = dir.File("keep");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string old = folder + "/old.wav";
  std::ofstream(old) << "precious";
  Notes notes;
  WaveAudioDevice dev(notes.Poster(), NullInput(dir, 50.0, 44100));
  const MCIDEVICEID id = dev.Open();
  ASSERT_EQ(dev.Record(id, 0), 0u);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(dev, id, MCI_STATUS_LENGTH) >= 1000; }));
  dev.Stop(id);
  std::string cause;
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  if (k.readOnlyFolder) {
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  } else {
    rlimit small = saved;
    small.rlim_cur = 65536;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  const MCIERROR err = dev.Save(id, old, &cause);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ::chmod(folder.c_str(), 0755);
  EXPECT_NE(err, 0u);
  EXPECT_NE(cause.find("old.wav"), std::string::npos) << cause;
  EXPECT_NE(cause.find(std::strerror(k.err)), std::string::npos) << cause;
  const std::vector<uint8_t> kept = ReadFile(old);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
  int files = 0;
  for (DIR* d = ::opendir(folder.c_str()); d;) {
    dirent* e = ::readdir(d);
    if (!e) {
      ::closedir(d);
      break;
    }
    files += e->d_name[0] != '.';
  }
  EXPECT_EQ(files, 1) << "a half-written file was left beside it";
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveSaveFails,
                         ::testing::Values(SaveFailCase{"read_only_folder", true, EACCES},
                                           SaveFailCase{"file_too_large", false, EFBIG}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveAudio, PlaySoundsTheRecordingAtTheCardsOutputFromItsStart) {
  tm::TempDir dir;
  tm::CapturingCard rig(tm::CapturingCard::NoLatency());
  card::NullBackend* b = rig.backend;
  std::shared_ptr<card::SoundCard> card = rig.card;
  const int frames = card->Rate() / 2;
  Notes notes;
  WaveAudioDevice dev(notes.Poster(), NullInput(dir, 20.0, frames, card));
  const MCIDEVICEID id = dev.Open();
  ASSERT_EQ(dev.SetFormat(id, WaveFormat{2, card->Rate(), 16}), 0u);
  ASSERT_EQ(dev.Record(id, 0), 0u);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(dev, id, MCI_STATUS_LENGTH) >= 500; }));
  dev.Stop(id);
  ASSERT_EQ(dev.Play(id, MCI_NOTIFY), 0u);
  EXPECT_EQ(StatusOf(dev, id, MCI_STATUS_MODE), MCI_MODE_PLAY);
  ASSERT_TRUE(notes.WaitFor(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(StatusOf(dev, id, MCI_STATUS_MODE), MCI_MODE_STOP);
  EXPECT_EQ(StatusOf(dev, id, MCI_STATUS_POSITION), 500u);
  // The output holds the recording: frame n is (n - 32768) / 32768 on both sides, in order.
  // The end is told from inside the block that drains the voice, before the backend has kept
  // that block: wait for it to be kept.
  std::vector<float> out;
  size_t first = 0;
  const auto holdsAll = [&] {
    out = b->Captured();
    first = 0;
    while (first < out.size() && out[first] == 0.0f) first += 2;
    return first + 2 * size_t(frames) <= out.size();
  };
  ASSERT_TRUE(WaitUntil(holdsAll)) << out.size() << " samples kept, sound from " << first;
  for (int n = 0; n < frames; n += 997) {
    ASSERT_FLOAT_EQ(out[first + 2 * size_t(n)], float(n - 32768) / 32768.0f) << "frame " << n;
    ASSERT_EQ(out[first + 2 * size_t(n) + 1], out[first + 2 * size_t(n)]);
  }
  EXPECT_FLOAT_EQ(out[first + 2 * size_t(frames - 1)], float(frames - 1 - 32768) / 32768.0f) << "the last frame";
  dev.Close(id);
}

// The spool cannot grow (the disk is full, here the process's file size limit): the take ends
// by itself with FAILURE, and what was recorded up to there is kept and can be saved.
TEST(WaveAudio, AWriteErrorEndsTheTakeAndKeepsWhatWasRecorded) {
  tm::TempDir dir;
  Notes notes;
  WaveAudioDevice dev(notes.Poster(), NullInput(dir, 50.0));
  const MCIDEVICEID id = dev.Open();
  ASSERT_EQ(dev.SetFormat(id, WaveFormat{2, 44100, 16}), 0u);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100003;  // not a whole number of frames
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_EQ(dev.Record(id, MCI_NOTIFY), 0u);
  const bool failed = notes.WaitFor(MCI_NOTIFY_FAILURE);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(failed) << "the take must end by itself";
  EXPECT_EQ(StatusOf(dev, id, MCI_STATUS_MODE), MCI_MODE_STOP);
  const uint32_t length = StatusOf(dev, id, MCI_STATUS_LENGTH);
  EXPECT_EQ(length, 100000u * 1000 / (44100 * 4)) << "every whole frame written is kept";
  std::string cause;
  const std::string path = dir.File("kept.wav");
  ASSERT_EQ(dev.Save(id, path, &cause), 0u) << cause;
  const std::vector<uint8_t> w = ReadFile(path);
  ASSERT_EQ(w.size(), 44u + 100000u);
  // The null input's frames, in order: frame n holds n - 32768.
  for (size_t n = 0; n < 25000; n += 101) ASSERT_EQ(int16_t(Le(w, 44 + 4 * n, 2)), int16_t(int(n) - 32768));
  // A new take after the failure goes on from the end.
  ASSERT_EQ(dev.Record(id, 0), 0u);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(dev, id, MCI_STATUS_LENGTH) >= length + 200; }));
  dev.Stop(id);
  dev.Close(id);
}

// The card's wave-in line is the recording level: its gain scales each side, its mute silences.
struct LevelCase {
  const char* name;
  float left, right;
  bool mute;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
class WaveInLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(WaveInLevel, ScalesWhatIsRecorded) {
  const LevelCase& k = GetParam();
  tm::TempDir dir;
  auto card = std::make_shared<card::SoundCard>(std::make_unique<card::NullBackend>());
  card->LineControl(card::Line::kWaveIn).Set(k.left, k.right);
  card->LineControl(card::Line::kWaveIn).mute.store(k.mute);
  Notes notes;
  WaveAudioDevice dev(notes.Poster(), NullInput(dir, 50.0, 8192, card));
  const MCIDEVICEID id = dev.Open();
  ASSERT_EQ(dev.Record(id, 0), 0u);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(dev, id, MCI_STATUS_LENGTH) >= 8192 * 1000 / 44100; }));
  dev.Stop(id);
  std::string cause;
  ASSERT_EQ(dev.Save(id, dir.File("level.wav"), &cause), 0u) << cause;
  const std::vector<uint8_t> w = ReadFile(dir.File("level.wav"));
  ASSERT_EQ(w.size(), 44u + 4 * 8192);
  for (size_t n = 0; n < 8192; n += 37) {
    const float v = float(int(n) - 32768);
    const float l = k.mute ? 0.0f : v * k.left, r = k.mute ? 0.0f : v * k.right;
    ASSERT_NEAR(int16_t(Le(w, 44 + 4 * n, 2)), l, 0.5f) << "frame " << n;
    ASSERT_NEAR(int16_t(Le(w, 46 + 4 * n, 2)), r, 0.5f) << "frame " << n;
  }
  dev.Close(id);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveInLevel,
                         ::testing::Values(LevelCase{"full", 1.0f, 1.0f, false}, LevelCase{"sides", 0.5f, 0.25f, false},
                                           LevelCase{"muted", 1.0f, 1.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames of a saved 16-bit recording of the null input that do not follow their predecessor.
int Breaks(const std::vector<uint8_t>& w, int channels) {
  int breaks = 0;
  const size_t frames = (w.size() - 44) / (2 * channels);
  for (size_t i = 1; i < frames; ++i) {
    const auto a = uint16_t(Le(w, 44 + (i - 1) * 2 * channels, 2)), b = uint16_t(Le(w, 44 + i * 2 * channels, 2));
    breaks += uint16_t(a + 1) != b;
  }
  return breaks;
}

// Capture runs while the media player plays through the same card: the file is heard whole and
// the take is whole, in real time; and a UI thread that stalls for two seconds meanwhile (here
// it sleeps through the play) drops nothing.
TEST(WaveAudio, RecordsWhileAFilePlaysAndBothAreWhole) {
  tm::TempDir dir;
  tm::CapturingCard rig(tm::CapturingCard::NoLatency());
  card::NullBackend* b = rig.backend;
  std::shared_ptr<card::SoundCard> card = rig.card;
  const std::string path = dir.File("ramp.wav");
  const tm::Audio ramp = tm::Ramp(0, 0.9, 2.0, card->Rate(), 2);
  tm::WriteAudio(path, ramp, tm::AudioFormat::kWavFloat);
  Notes notes;
  WaveAudioDevice dev(notes.Poster(), NullInput(dir, 1.0, 0, card));
  const MCIDEVICEID id = dev.Open();
  ASSERT_EQ(dev.Record(id, 0), 0u);
  std::atomic<bool> ended{false};
  {
    media::MediaEngine engine(
        [&](const media::EngineEvent& e) {
          if (e.kind == media::EngineEvent::Kind::kEndOfStream) ended.store(true);
        },
        card);
    ASSERT_TRUE(engine.Open(path));
    std::this_thread::sleep_for(2s);  // the stall: nobody looks at the device
    ASSERT_TRUE(WaitUntil([&] { return ended.load(); }));
  }
  ASSERT_EQ(dev.Stop(id), 0u);
  EXPECT_EQ(dev.DroppedBytes(id), 0);
  EXPECT_GE(StatusOf(dev, id, MCI_STATUS_LENGTH), 2000u);
  std::string cause;
  ASSERT_EQ(dev.Save(id, dir.File("take.wav"), &cause), 0u) << cause;
  const std::vector<uint8_t> w = ReadFile(dir.File("take.wav"));
  EXPECT_EQ(Breaks(w, 2), 0) << "the take lost or repeated frames";
  // The file, heard whole: its samples after the first (0) in order, nothing else.
  const std::vector<float> out = b->Captured();
  std::vector<float> heard;
  for (size_t i = 0; i < out.size(); i += 2) {
    if (out[i] != 0.0f) heard.push_back(out[i]);
  }
  const std::vector<float> left = ramp.Channel(0);
  ASSERT_EQ(heard.size(), left.size() - 1);
  EXPECT_LT(tm::MaxAbsDiff(heard, 0, left, 1, heard.size()), 1e-6);
  dev.Close(id);
}

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// An hour at 8 kHz, 8-bit mono on the null input's fast clock (200 times real time): the memory
// stays flat, nothing is dropped, and the saved file is an hour to the sample.
TEST(WaveAudio, AnHourOnTheFastClockKeepsMemoryFlatAndEverySample) {
  tm::TempDir dir;
  const WaveFormat f{1, 8000, 8};
  const int64_t hour = int64_t(f.rate) * 3600;
  WaveAudioOptions o = NullInput(dir, 200.0, hour);
  o.ringSeconds = 60;  // at 200 times real time the writer's short naps are seconds of sound
  Notes notes;
  WaveAudioDevice dev(notes.Poster(), o);
  const MCIDEVICEID id = dev.Open();
  ASSERT_EQ(dev.SetFormat(id, f), 0u);
  ASSERT_EQ(dev.Record(id, 0), 0u);
  long rss[3] = {0, 0, 0};
  const uint32_t marks[3] = {60u * 1000, 30u * 60 * 1000, 3600u * 1000};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(dev, id, MCI_STATUS_LENGTH) >= marks[i]; }, 120s));
    rss[i] = ResidentKb();
  }
  std::this_thread::sleep_for(50ms);
  dev.Stop(id);
  std::cout << "resident KiB at 1, 30 and 60 minutes: " << rss[0] << " " << rss[1] << " " << rss[2] << "\n";
  EXPECT_LT(rss[2] - rss[0], 4096) << "memory grows with the recording";
  EXPECT_EQ(dev.DroppedBytes(id), 0);
  EXPECT_EQ(StatusOf(dev, id, MCI_STATUS_LENGTH), 3600u * 1000);
  std::string cause;
  const std::string saved = dir.File("hour.wav");
  ASSERT_EQ(dev.Save(id, saved, &cause), 0u) << cause;
  struct stat st {};
  ASSERT_EQ(::stat(saved.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 44 + hour);
  dev.Close(id);
}

}  // namespace
}  // namespace quimbo::mci

// Hostile files: gigabytes of garbage are given up after a bounded read, a list or reference
// file reaches no other file or FIFO, and a header claiming a minute for a second of sound is
// corrected by the decoded end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "engine_rig.h"
#include "platform/media/media_file.h"
#include "platform/media/media_input.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

// Bytes this process has read through read() and the like so far.
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// A sparse file of zeros: gigabytes on no disk space.
void WriteZeros(const std::string& path, off_t size, const std::string& head = "") {
  std::ofstream(path, std::ios::binary) << head;
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MediaBounds, GigabytesOfZerosAreSkippedAfterABoundedRead) {
  tm::TempDir dir;
  const std::string zeros = dir.File("zeros.mp3");
  WriteZeros(zeros, off_t(2) << 30);
  const std::string next = dir.File("next.wav");
  tm::WriteAudio(next, tm::Sine(440, 0.5, 0.3, 48000, 2), tm::AudioFormat::kWavS16);

  int64_t before = BytesRead();
  EXPECT_EQ(ProbeDuration(zeros), 0.0);
  EXPECT_LT(BytesRead() - before, kStreamInfoBytes + (int64_t(8) << 20));

  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  before = BytesRead();
  EXPECT_FALSE(engine.Open(zeros));
  EXPECT_EQ(engine.State(), kStateNothingOpen);
  EXPECT_LT(BytesRead() - before, kStreamInfoBytes + (int64_t(8) << 20));
  ASSERT_TRUE(engine.Open(next));
  EXPECT_NEAR(engine.Duration(), 0.3, 0.001);
  ASSERT_TRUE(log.WaitForEnd());
}

// Real sound, then gigabytes of zeros: the sound plays and the file ends soon after it, without
// reading the rest.
TEST(MediaBounds, GarbageAfterTheSoundEndsThePlay) {
  tm::TempDir dir;
  const std::string good = dir.File("good.mp3");
  tm::WriteAudio(good, tm::Sine(440, 0.5, 0.3, 44100, 2), tm::AudioFormat::kMp3);
  const std::string bad = dir.File("then-zeros.mp3");
  WriteZeros(bad, off_t(2) << 30, ReadAll(good));

  card::NullBackend::Config config;
  config.unpaced = true;
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard(nullptr, config));
  const int64_t before = BytesRead();
  ASSERT_TRUE(engine.Open(bad));
  EXPECT_NEAR(engine.Duration(), 0.3, 0.01);
  ASSERT_TRUE(log.WaitForEnd(120000ms));
  EXPECT_NEAR(engine.Position(), 0.3, 0.05);
  EXPECT_LT(BytesRead() - before, kMeasureBytes + 2 * kGarbageBytes);
}

// The input's bounds on an opened file: past the time or the bytes allowed nothing more is read
// until something is decoded; and the file asks for no second one in vain: none is opened.
TEST(MediaBounds, ReadsStopAtABoundUntilProgressAndNoOtherFileOpens) {
  tm::TempDir dir;
  const std::string path = dir.File("long.wav");
  tm::WriteAudio(path, tm::Sine(440, 0.5, 2.0, 48000, 2), tm::AudioFormat::kWavS16);  // 384 kB
  FormatPtr fmt = OpenLocalMedia(path);
  ASSERT_TRUE(fmt);
  AVPacket* pkt = av_packet_alloc();
  // Every packet as it comes, with or without progress marked after each (as decoding does).
  auto readAll = [&](bool progress) {
    int64_t bytes = 0;
    while (av_read_frame(fmt.get(), pkt) >= 0) {
      bytes += pkt->size;
      av_packet_unref(pkt);
      if (progress) MarkProgress(fmt.get());
    }
    return bytes;
  };
  SetReadBounds(fmt.get(), 0, 1e-6);
  std::this_thread::sleep_for(5ms);  // the deadline has passed
  EXPECT_LT(readAll(false), 65536) << "at most what was buffered";

  SetReadBounds(fmt.get(), 100000, 0);
  av_seek_frame(fmt.get(), -1, 0, AVSEEK_FLAG_BACKWARD);
  const int64_t bounded = readAll(false);
  EXPECT_GT(bounded, 0);
  EXPECT_LT(bounded, 100000 + 65536) << "the bytes bound";
  av_seek_frame(fmt.get(), -1, 0, AVSEEK_FLAG_BACKWARD);
  MarkProgress(fmt.get());  // as a new segment does
  EXPECT_GE(readAll(true), 2 * 48000 * 4 - 4096) << "progress lets the reads go on to the end";

  AVIOContext* other = nullptr;
  EXPECT_LT(fmt->io_open(fmt.get(), &other, path.c_str(), AVIO_FLAG_READ, nullptr), 0);
  EXPECT_EQ(other, nullptr);
  av_packet_free(&pkt);
}

// Lists that name another file: an ffconcat script and an HLS playlist, named as MP3s, pointing
// at a FIFO or at a real MP3 (which FFmpeg would play through either). None is opened; a FIFO
// would hold the open for ever.
enum class Target { kFifo, kOtherFile };
struct ListCase {
  const char* name;
  const char* text;
  Target target;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kFfconcat = "ffconcat version 1.0\nfile 'target.mp3'\n";
constexpr const char* kHls =
    "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:1.0,\ntarget.mp3\n"
    "#EXT-X-ENDLIST\n";

class ListFiles : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListFiles, OpenNothingBehindThem) {
  const ListCase& c = GetParam();
  tm::TempDir dir;
  const std::string target = dir.File("target.mp3");
  std::atomic<bool> readerCame{false};
  std::atomic<bool> releasing{false};
  std::thread writer;
  if (c.target == Target::kFifo) {
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    // Opening a FIFO's write end waits for a reader: it returns early only if FFmpeg opened it.
    writer = std::thread([&] {
      const int fd = ::open(target.c_str(), O_WRONLY);
      if (!releasing) readerCame = true;
      if (fd >= 0) ::close(fd);
    });
  } else {
    tm::WriteAudio(target, tm::Sine(440, 0.5, 0.3, 44100, 2), tm::AudioFormat::kMp3);
  }
  const std::string list = dir.File("list.mp3");
  std::ofstream(list) << c.text;

  EXPECT_EQ(ProbeDuration(list), 0.0);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  EXPECT_FALSE(engine.Open(list));
  EXPECT_EQ(engine.State(), kStateNothingOpen);

  if (writer.joinable()) {
    releasing = true;
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (fd >= 0) ::close(fd);
    EXPECT_FALSE(readerCame) << "the FIFO was opened";
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListFiles,
                         ::testing::Values(ListCase{"ffconcat_fifo", kFfconcat, Target::kFifo},
                                           ListCase{"ffconcat_file", kFfconcat, Target::kOtherFile},
                                           ListCase{"hls_fifo", kHls, Target::kFifo},
                                           ListCase{"hls_file", kHls, Target::kOtherFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// Headers that state 64.5 s for 1 s of sound: believable from the file's size, so the length
// shows until the sound ends, and from then on the decoded length.
enum class Claim { kFlacTotalSamples, kMp3InfoFrames };
struct ClaimCase {
  const char* name;
  Claim kind;
};
void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }
class LongClaim : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(LongClaim, GivesWayToTheDecodedEnd) {
  tm::TempDir dir;
  const tm::Audio sound = tm::Sine(440, 0.5, 1.0, 44100, 2);
  std::string path;
  std::vector<uint8_t> bytes;
  if (GetParam().kind == Claim::kFlacTotalSamples) {
    path = dir.File("claims.flac");
    tm::WriteAudio(path, sound, tm::AudioFormat::kFlac);
    bytes = tm::ReadBytes(path);
    ASSERT_EQ(tm::FindBytes(bytes, "fLaC"), 0);
    // STREAMINFO's 36-bit sample count: the low nibble of byte 21 and bytes 22..25.
    bytes[21] &= 0xf0;
    tm::PutBE(bytes, 22, 2844450, 4);  // 64.5 s at 44.1 kHz
  } else {
    path = dir.File("claims.mp3");
    tm::WriteAudio(path, sound, tm::AudioFormat::kMp3);
    bytes = tm::ReadBytes(path);
    std::ptrdiff_t tag = tm::FindBytes(bytes, "Info");
    if (tag < 0) tag = tm::FindBytes(bytes, "Xing");
    ASSERT_GE(tag, 0);
    tm::PutBE(bytes, static_cast<size_t>(tag) + 8, 2470, 4);  // frames of 1152 samples: 64.5 s
  }
  tm::WriteBytes(path, bytes);
  EXPECT_NEAR(ProbeDuration(path), 64.5, 0.1) << "what the header states, and the size allows";

  card::NullBackend::Config config;
  config.unpaced = true;
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard(nullptr, config));
  ASSERT_TRUE(engine.Open(path));
  EXPECT_NEAR(engine.Duration(), 64.5, 0.1);
  ASSERT_TRUE(log.WaitForEnd());
  EXPECT_NEAR(engine.Position(), 1.0, 0.05);
  EXPECT_NEAR(engine.Duration(), engine.Position(), 1e-9) << "the decoded end decides";
  engine.Seek(30);
  EXPECT_NEAR(engine.Position(), engine.Duration(), 1e-9) << "and bounds the seeks";
}

INSTANTIATE_TEST_SUITE_P(Headers, LongClaim,
                         ::testing::Values(ClaimCase{"flac_total_samples", Claim::kFlacTotalSamples},
                                           ClaimCase{"mp3_info_frames", Claim::kMp3InfoFrames}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo::media::test

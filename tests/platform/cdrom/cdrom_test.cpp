// The drive over generated BIN/CUE images: the table of contents, the broken images that must
// read as "no disc", the watcher's serials, and the audio reader's samples.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "cd_image.h"
#include "platform/cdrom/audio_reader.h"
#include "platform/cdrom/cdio_drive.h"
#include "platform/cdrom/cue_sheet.h"
#include "platform/cdrom/drive_watcher.h"
#include "test_media.h"

namespace quimbo::cdrom {
namespace {

using namespace std::chrono_literals;
using testmedia::CdImage;
using testmedia::CdImageSpec;
using testmedia::TempDir;

using testmedia::WaitUntil;

// Writes small disc images into temporary folders and checks what the drive code makes of them.
// CdioDrive::Look turns an image into a DriveState, DriveWatcher repeats that look and numbers the
// changes, and AudioReader plays a range of sectors into a sink. The reader tests take their track
// table from Look first, because a ReadJob needs it, and then run the job through ReadRange, which
// gathers the samples in a CaptureSink and returns them with the way the range ended.
DriveSource Image(const std::string& cue) { return {DriveSource::Kind::kImage, cue}; }

// Binary mode keeps the bytes as given, including the NULs used as blank sectors. The stream
// closes on return, so the file is complete before a drive opens it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

TEST(CdDrive, ListsEveryTrackOfAnImageWhoseCueNamesAnotherBin) {
  TempDir dir;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue");  // bin in audio/tracks.bin
  CdioDrive drive(Image(image.cuePath));
  const DriveState state = drive.Look();
  EXPECT_TRUE(state.driveFound);
  EXPECT_TRUE(state.mediaPresent);
  EXPECT_FALSE(state.trayOpen);
  // Stops the test on a mismatch, because the loop below indexes both lists by the image's count.
  ASSERT_EQ(state.tracks.size(), image.tracks.size());
  for (size_t i = 0; i < image.tracks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(state.tracks[i].number, image.tracks[i].number);
    EXPECT_EQ(state.tracks[i].firstSector, image.tracks[i].firstSector);
    EXPECT_EQ(state.tracks[i].sectors, image.tracks[i].sectors);
    EXPECT_EQ(state.tracks[i].audio, image.tracks[i].audio);
  }
}

TEST(CdDrive, ReadsTheClassicLayoutWithTheBinBesideTheCue) {
  TempDir dir;
  CdImageSpec spec;
  spec.audioTracks = 2;
  // Without the data track the count below is the two audio tracks alone.
  spec.dataTrack = false;
  spec.binName = "disc.bin";
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", spec);
  CdioDrive drive(Image(image.cuePath));
  EXPECT_EQ(drive.Look().tracks.size(), 2u);
}

// A process killed while it has an image open leaves its link folder; the next drive or folder
// made, in any process, sweeps it away, and leaves alone the folders in use and those that are
// not ours.
TEST(CdDrive, AKilledProcessLeavesNoLinkFolderAfterTheNextOpen) {
  TempDir dir, tmp;
  // Set before the fork so that the child inherits it: the link folders of both processes land in
  // tmp, apart from the image in dir.
  testmedia::ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue");  // needs the links
  auto folders = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) {
      // Searching backwards from position 0 can match only at the start of the name, so this adds
      // 1 for each name with the prefix.
      n += e.path().filename().string().rfind("quimbo-cd-", 0) == 0;
    }
    return n;
  };
  // The child reports through this pipe once its drive is open. Killed any sooner, it might not
  // have made its folder yet.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CdioDrive drive(Image(image.cuePath));
    const char ok = drive.Look().mediaPresent ? 'y' : 'n';
    // Waits here for the SIGKILL, so the drive's destructor never runs and the folder stays
    // behind. The _exit after it also runs no destructors and keeps the child from going on into
    // the parent's tests.
    if (::write(ready[1], &ok, 1) == 1) ::pause();
    ::_exit(0);
  }
  char ok = 0;
  // Only an EXPECT, so that the kill, the wait and the closes below happen even if the read fails.
  // The wait matters: once it returns, the child is really gone before the next drive looks for
  // abandoned folders.
  EXPECT_EQ(::read(ready[0], &ok, 1), 1);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // Checked only now, when the child has been reaped, since a failed ASSERT leaves the test at
  // once.
  ASSERT_EQ(ok, 'y');
  ASSERT_EQ(folders(), 1) << "the killed process's folder";
  // Named like ours but holding a file where a link would be: not ours to remove.
  const std::string foreign = tmp.File("quimbo-cd-keepme");
  ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
  WriteText(foreign + "/disc.cue", "FILE x BINARY\n");
  {
    CdioDrive device({DriveSource::Kind::kDevice, dir.File("no-such-drive")});
    // The one left is the foreign folder; the killed process's folder is gone although this device
    // does not exist.
    EXPECT_EQ(folders(), 1) << "a drive of any kind, made, sweeps";
  }
  {
    CdioDrive first(Image(image.cuePath));
    EXPECT_TRUE(first.Look().mediaPresent);
    // Making the second drive sweeps again while the first is still open, so this also tests that
    // a folder in use by the same process survives.
    CdioDrive second(Image(image.cuePath));
    EXPECT_TRUE(second.Look().mediaPresent);
    EXPECT_EQ(folders(), 3) << "the two in use and the foreign one";
  }
  // Both drives have removed their own folders at the end of the block, which leaves the foreign
  // one.
  EXPECT_EQ(folders(), 1);
  EXPECT_TRUE(std::filesystem::exists(foreign + "/disc.cue"));
}

// Each broken image is a drive with no disc in it (its door open), and nothing is listed.
TEST(CdDrive, BrokenImagesAreNoDisc) {
  struct Case {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // returns the path given as CD_Drive
  };
  CdImageSpec small;
  small.audioTracks = 4;
  // The blank bins hold ten sectors of 2352 bytes, so in those cases the fault lies in the cue and
  // not in a short bin. Opening a FIFO for reading normally blocks until someone writes, so a
  // drive that simply opened the path would hang here instead of failing.
  const std::vector<Case> cases = {
      {"empty cue", [](const TempDir& d) { WriteText(d.File("e.cue"), ""); return d.File("e.cue"); }},
      {"cue naming a missing bin",
       [](const TempDir& d) {
         WriteText(d.File("m.cue"), "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
         return d.File("m.cue");
       }},
      {"truncated bin",
       [small](const TempDir& d) {
         const CdImage image = testmedia::WriteCdImage(d.Path(), "t.cue", small);
         std::filesystem::resize_file(image.binPath, std::filesystem::file_size(image.binPath) / 3);
         return image.cuePath;
       }},
      {"cue with no tracks",
       [](const TempDir& d) {
         WriteText(d.File("n.bin"), std::string(2352 * 10, '\0'));
         WriteText(d.File("n.cue"), "FILE \"n.bin\" BINARY\n");
         return d.File("n.cue");
       }},
      {"a directory",
       [](const TempDir& d) {
         std::filesystem::create_directory(d.File("folder.cue"));
         return d.File("folder.cue");
       }},
      {"no such file", [](const TempDir& d) { return d.File("nothing.cue"); }},
      {"a FIFO, which no one writes",
       [](const TempDir& d) {
         ::mkfifo(d.File("fifo.cue").c_str(), 0600);
         return d.File("fifo.cue");
       }},
      {"garbage",
       [](const TempDir& d) {
         testmedia::WriteGarbage(d.File("g.cue"), 4096);
         return d.File("g.cue");
       }},
      {"track without INDEX 01",
       [](const TempDir& d) {
         WriteText(d.File("i.bin"), std::string(2352 * 10, '\0'));
         WriteText(d.File("i.cue"), "FILE \"i.bin\" BINARY\n  TRACK 01 AUDIO\n  TRACK 02 AUDIO\n    INDEX 01 00:00:05\n");
         return d.File("i.cue");
       }},
      {"cue naming a WAVE file",
       [](const TempDir& d) {
         WriteText(d.File("w.wav"), std::string(2352 * 10, '\0'));
         WriteText(d.File("w.cue"), "FILE \"w.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
         return d.File("w.cue");
       }},
      {"the bin given as the drive",
       [small](const TempDir& d) { return testmedia::WriteCdImage(d.Path(), "b.cue", small).binPath; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so no file from one can complete the broken image of another.
    TempDir dir;
    const std::string path = c.make(dir);
    CdioDrive drive(DriveSource::FromSetting(path));
    const DriveState state = drive.Look();
    // An image setting counts as a drive even when nothing usable is at its path, unlike the
    // missing device in the next test.
    EXPECT_TRUE(state.driveFound);
    EXPECT_FALSE(state.mediaPresent);
    EXPECT_TRUE(state.trayOpen);
    EXPECT_TRUE(state.tracks.empty());
    // The audio side opens the path by itself, so it has to refuse the same images as Look does.
    EXPECT_EQ(OpenSectorReader(DriveSource::FromSetting(path)), nullptr);
  }
}

TEST(CdDrive, AMissingDeviceIsNoDrive) {
  CdioDrive drive({DriveSource::Kind::kDevice, "/dev/quimbo-no-such-drive"});
  const DriveState state = drive.Look();
  EXPECT_FALSE(state.driveFound);
  EXPECT_FALSE(state.mediaPresent);
}

// The kind is picked even where nothing exists at the path, as with the cue in /nowhere; whether
// it can be opened shows only later, in Look.
TEST(CdDrive, SettingTextPicksTheKindOfDrive) {
  EXPECT_EQ(DriveSource::FromSetting("").kind, DriveSource::Kind::kDefault);
  EXPECT_EQ(DriveSource::FromSetting("/dev/null").kind, DriveSource::Kind::kDevice);
  EXPECT_EQ(DriveSource::FromSetting("/dev/sr9").kind, DriveSource::Kind::kDevice);
  EXPECT_EQ(DriveSource::FromSetting("/nowhere/disc.cue").kind, DriveSource::Kind::kImage);
}

TEST(CdWatcher, SerialsFollowTheImageAwayAndBack) {
  TempDir dir;
  CdImageSpec spec;
  spec.audioTracks = 2;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", spec);
  // Shared with the watcher's function, which holds its own reference and so keeps the drive alive
  // for as long as the watcher may call it.
  auto drive = std::make_shared<CdioDrive>(Image(image.cuePath));
  DriveWatcher watcher([drive] { return drive->Look(); }, {10ms, 10ms});
  ASSERT_TRUE(watcher.WaitFirstLook(5s));
  const WatchedState first = watcher.State();
  EXPECT_GT(first.serial, 0u);
  EXPECT_GT(first.discSerial, 0u);
  // Two audio tracks and the default data track.
  EXPECT_EQ(first.drive.tracks.size(), 3u);

  const std::string aside = image.cuePath + ".aside";
  // Renaming takes the cue away without changing it, so the very same image can come back below.
  std::filesystem::rename(image.cuePath, aside);
  ASSERT_TRUE(WaitUntil([&] { return !watcher.State().drive.mediaPresent; }));
  const WatchedState gone = watcher.State();
  EXPECT_GT(gone.serial, first.serial);
  // Zero stands for no disc, which is why the first disc's serial had to be above it.
  EXPECT_EQ(gone.discSerial, 0u);
  EXPECT_EQ(watcher.DiscSerial(), 0u);
  EXPECT_TRUE(gone.drive.trayOpen);

  std::filesystem::rename(aside, image.cuePath);
  ASSERT_TRUE(WaitUntil([&] { return watcher.State().drive.mediaPresent; }));
  // The same disc put back is a new disc: plays of the old one must not go on.
  EXPECT_GT(watcher.State().discSerial, first.discSerial);
}

// Collects what the reader hands over; drained as soon as it is told the end.
class CaptureSink : public PcmSink {
 public:
  // Claims the same large room however much is stored, so the reader is never held up by a full
  // sink.
  int Free() const override { return 1 << 20; }
  // Takes everything it is offered. A frame is one left and one right float, so 588 frames append
  // 1176 values. The lock guards against Samples being called while the reader is still writing.
  int Write(const float* interleaved, int frames) override {
    std::lock_guard<std::mutex> lock(mu_);
    samples_.insert(samples_.end(), interleaved, interleaved + static_cast<size_t>(frames) * 2);
    return frames;
  }
  void EndOfData() override { ended_ = true; }
  // Nothing is played out here, so the sink counts as drained right after EndOfData and the reader
  // need not wait for sound to finish.
  bool Drained() const override { return ended_.load(); }
  std::vector<float> Samples() const {
    std::lock_guard<std::mutex> lock(mu_);
    return samples_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<float> samples_;
  std::atomic<bool> ended_{false};
};

struct ReadResult {
  std::vector<float> samples;
  AudioReader::End end;
};

// Runs one job to its end and returns what the sink received. The sink and the two atomics are
// declared before the reader, so they are destroyed after it and its callback never refers to dead
// objects.
ReadResult ReadRange(ReadJob job) {
  CaptureSink sink;
  std::atomic<int> ends{0};
  // Starts as kFailed, so a reader that never reports cannot pass for one that was heard to the
  // end.
  std::atomic<AudioReader::End> how{AudioReader::End::kFailed};
  AudioReader reader(std::move(job), sink, nullptr, [&](AudioReader::End e) {
    // Stored before the count goes up: whoever sees ends above 0 also sees the right end.
    how = e;
    ++ends;
  });
  reader.Start();
  EXPECT_TRUE(WaitUntil([&] { return ends.load() > 0; }));
  reader.Stop();
  // Checked after Stop, so a second report caused by stopping would be caught too.
  EXPECT_EQ(ends.load(), 1);
  return {sink.Samples(), how.load()};
}

TEST(CdReader, ReadsTracksExactlyAndDataAsSilence) {
  TempDir dir;
  CdImageSpec spec;
  spec.audioTracks = 3;
  spec.baseSectors = 20;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", spec);
  CdioDrive drive(Image(image.cuePath));
  const DriveState state = drive.Look();
  ASSERT_EQ(state.tracks.size(), 4u);

  struct Case {
    const char* name;
    ReadMode mode;
    int track;
    int fromFrame;
  };
  // Track 2 is read in both modes and must give the same samples. Track 3 starts 100 frames into
  // its first sector, and track 4 is the data track.
  for (const Case& c : {Case{"direct", ReadMode::kDirect, 2, 0}, Case{"paranoia", ReadMode::kParanoia, 2, 0},
                        Case{"from inside a sector", ReadMode::kDirect, 3, 100}, Case{"data", ReadMode::kAuto, 4, 0}}) {
    SCOPED_TRACE(c.name);
    const TrackInfo& t = *state.Track(c.track);
    ReadJob job;
    job.source = Image(image.cuePath);
    job.mode = c.mode;
    job.tracks = state.tracks;
    job.fromSector = t.firstSector;
    job.fromFrame = c.fromFrame;
    // The end is exclusive, the first sector after the track.
    job.toSector = t.firstSector + t.sectors;
    job.discSerial = 0;
    const ReadResult r = ReadRange(job);
    EXPECT_EQ(r.end, AudioReader::End::kHeard);
    // With 588 frames to a sector, a 20-sector track read from frame 100 gives 11760 - 100 = 11660
    // frames, or 23320 samples.
    const size_t frames = static_cast<size_t>(t.sectors) * kFramesPerSector - static_cast<size_t>(c.fromFrame);
    ASSERT_EQ(r.samples.size(), frames * 2);
    // A data track must still fill its whole length, as the size check above has shown, but with
    // zeros.
    if (!t.audio) {
      for (float v : r.samples) ASSERT_EQ(v, 0.0f);
      continue;
    }
    const std::vector<int16_t> want = testmedia::TrackSamples(image, c.track);
    for (size_t i = 0; i < r.samples.size(); ++i) {
      // Exact equality works because a float holds any 16-bit value divided by 32768 without
      // rounding: 16384 gives 0.5. Starting at frame 100 shifts the expected samples by 200, two
      // for each frame.
      ASSERT_EQ(r.samples[i], static_cast<float>(want[i + static_cast<size_t>(c.fromFrame) * 2]) / 32768.0f) << i;
    }
  }
}

TEST(CdReader, ResamplesToTheCardsRateKeepingEachSidesTone) {
  TempDir dir;
  CdImageSpec spec;
  spec.audioTracks = 1;
  spec.baseSectors = 70;
  spec.dataTrack = false;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", spec);
  CdioDrive drive(Image(image.cuePath));
  const DriveState state = drive.Look();
  ReadJob job;
  job.source = Image(image.cuePath);
  job.tracks = state.tracks;
  job.toSector = state.EndSector();
  job.outRate = 48000;
  const ReadResult r = ReadRange(job);
  const double seconds = static_cast<double>(state.EndSector()) / kSectorsPerSecond;
  // The length in time must survive the change of rate: 70 sectors at 75 a second would make 44800
  // frames at 48000 Hz. The tolerance of 48 frames is one millisecond.
  EXPECT_NEAR(static_cast<double>(r.samples.size() / 2), seconds * 48000, 48.0);
  testmedia::Audio out{48000, 2, r.samples};
  // Leaves out a tenth of a second at each end, so that the edges of the range cannot sway the
  // estimate. Each side is held to its own tone, which would show channels swapped or mixed.
  EXPECT_NEAR(testmedia::EstimateFrequency(out.Channel(0), 48000, 4800, out.Frames() - 4800), image.tracks[0].leftHz, 0.5);
  EXPECT_NEAR(testmedia::EstimateFrequency(out.Channel(1), 48000, 4800, out.Frames() - 4800), image.tracks[0].rightHz, 0.5);
}

TEST(CdReader, AReadErrorEndsTheRangeAsFailed) {
  TempDir dir;
  CdImageSpec spec;
  spec.audioTracks = 1;
  spec.baseSectors = 40;
  spec.dataTrack = false;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", spec);
  CdioDrive drive(Image(image.cuePath));
  const DriveState state = drive.Look();
  ReadJob job;
  job.source = Image(image.cuePath);
  job.tracks = state.tracks;
  // A table of contents that claims more than the bin holds.
  job.tracks[0].sectors += 500;
  // Raised by the same 500 as the track, so the range still fits the job's table and only the bin
  // runs out. The job holds a copy of the tracks, so state still gives the true end.
  job.toSector = state.EndSector() + 500;
  const ReadResult r = ReadRange(job);
  // ReadRange also starts from kFailed, but it has checked that the reader reported exactly once,
  // so this value is the reader's own.
  EXPECT_EQ(r.end, AudioReader::End::kFailed);
}

}  // namespace
}  // namespace quimbo::cdrom

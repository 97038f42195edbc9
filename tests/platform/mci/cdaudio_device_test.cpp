// The "cdaudio" driver on generated images, played through the card: the sound at the card's
// output sample by sample, the notifications and their device ids, pause and resume, status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cd_image.h"
#include "null_card.h"
#include "platform/card/null_backend.h"
#include "platform/card/sdl_backend.h"
#include "platform/card/sound_card.h"
#include "platform/mci/cd_audio_device.h"
#include "test_media.h"

namespace quimbo::mci {
namespace {

using namespace std::chrono_literals;
using testmedia::CdImage;
using testmedia::CdImageSpec;
using testmedia::TempDir;

using testmedia::WaitUntil;

class Notifications {
 public:
  MciPoster Poster() {
    return [this](const MciNotification& n) {
      std::lock_guard<std::mutex> lock(mu_);
      all_.push_back(n);
    };
  }
  std::vector<MciNotification> All() const {
    std::lock_guard<std::mutex> lock(mu_);
    return all_;
  }
  bool WaitForCount(size_t n) {
    return WaitUntil([&] { return All().size() >= n; });
  }

 private:
  mutable std::mutex mu_;
  std::vector<MciNotification> all_;
};

// The disk driver at the disc's own rate, so what the card writes is the disc's samples as they are.
class SdlBackendAtCdRate : public card::SdlBackend {
 public:
  int PreferredRate() override { return 44100; }
};

struct Rig {
  explicit Rig(const std::string& cue, std::shared_ptr<card::SoundCard> card) {
    CdAudioOptions options;
    options.source = cdrom::DriveSource::FromSetting(cue);
    options.watch = {20ms, 20ms};
    options.card = std::move(card);
    device = std::make_unique<CdAudioDevice>(notes.Poster(), std::move(options));
  }
  MCIDEVICEID OpenTmsf() {
    const MCIDEVICEID id = device->Open();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(device->SetTimeFormat(id, MCI_FORMAT_TMSF), 0u);
    return id;
  }
  uint32_t StatusOf(MCIDEVICEID id, uint32_t item, uint32_t track = 0) {
    uint32_t value = 0xDEADBEEF;
    device->Status(id, item, track, value);
    return value;
  }
  MCIERROR PlayTrack(MCIDEVICEID id, const CdImage& image, int track, uint32_t flags = MCI_NOTIFY | MCI_FROM | MCI_TO) {
    const uint32_t len = image.MsfLength(track);
    return device->Play(id, flags, MakeTmsf(track, 0, 0, 0), MakeTmsf(track, MsfMinute(len), MsfSecond(len), MsfFrame(len)));
  }
  Notifications notes;
  std::unique_ptr<CdAudioDevice> device;
};

std::shared_ptr<card::SoundCard> CapturingCard(card::NullBackend** backend, double speed = 1.0) {
  card::NullBackend::Config config;
  config.rate = 44100;
  config.speed = speed;
  testmedia::CapturingCard rig(config);
  *backend = rig.backend;
  return rig.card;
}

// Frames where both sides are exactly 0 dropped: silence before, between and after the sound.
std::vector<float> Sounding(const std::vector<float>& interleaved) {
  std::vector<float> out;
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    if (interleaved[i] != 0.0f || interleaved[i + 1] != 0.0f) {
      out.push_back(interleaved[i]);
      out.push_back(interleaved[i + 1]);
    }
  }
  return out;
}
std::vector<float> Sounding(const std::vector<int16_t>& pcm) {
  std::vector<float> f(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) f[i] = static_cast<float>(pcm[i]) / 32768.0f;
  return Sounding(f);
}

CdImageSpec ShortTracks(int tracks, int sectors) {
  CdImageSpec spec;
  spec.audioTracks = tracks;
  spec.baseSectors = sectors;
  return spec;
}

TEST(CdAudio, OpensGiveNewIdsAndNoDriveGivesNone) {
  TempDir dir;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", ShortTracks(2, 20));
  Rig rig(image.cuePath, nullptr);
  const MCIDEVICEID a = rig.device->Open();
  const MCIDEVICEID b = rig.device->Open();
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(rig.device->Close(a), 0u);
  EXPECT_EQ(rig.device->Close(a), MCIERR_INVALID_DEVICE_ID);
  const MCIDEVICEID c = rig.device->Open();
  EXPECT_NE(c, a);

  CdAudioOptions none;
  none.source = {cdrom::DriveSource::Kind::kDevice, "/dev/quimbo-no-such-drive"};
  none.watch = {20ms, 20ms};
  CdAudioDevice noDrive([](const MciNotification&) {}, none);
  ASSERT_TRUE(noDrive.Watcher().WaitFirstLook(5s));
  EXPECT_EQ(noDrive.Open(), 0u);
}

TEST(CdAudio, StatusOfADozenTracksAndADataTrack) {
  TempDir dir;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue");
  Rig rig(image.cuePath, nullptr);
  const MCIDEVICEID id = rig.device->Open();  // MSF, as the poller leaves it
  ASSERT_NE(id, 0u);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_MEDIA_PRESENT), 1u);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_MODE), MCI_MODE_STOP);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_NUMBER_OF_TRACKS), 13u);
  for (int t = 1; t <= 13; ++t) EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_LENGTH, t), image.MsfLength(t)) << t;
  EXPECT_EQ(image.MsfLength(3), MakeMsf(0, 2, 15));  // 165 sectors
  uint32_t value = 7;
  EXPECT_NE(rig.device->Status(id, MCI_STATUS_LENGTH, 14, value), 0u);
  EXPECT_EQ(value, 7u);
}

// The disc's CD-Text per track, from the image's cue: the track's title, its performer or the
// disc's, the disc's title as the album; errors leave the answer alone.
TEST(CdAudio, TrackTextGivesTheDiscsCdText) {
  TempDir dir;
  CdImageSpec spec = ShortTracks(3, 20);
  spec.discTitle = "\"Blue Album\"";
  spec.discPerformer = "\"The Band\"";
  spec.trackTitles = {"\"Opening\"", "\"Second\""};
  spec.trackPerformers = {"", "\"A Guest\""};
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", spec);
  Rig rig(image.cuePath, nullptr);
  const MCIDEVICEID id = rig.device->Open();
  ASSERT_NE(id, 0u);
  struct Case {
    uint32_t track;
    MCIERROR error;
    CdTrackText text;
  };
  const CdTrackText untouched{"x", "y", "z"};
  const std::vector<Case> cases = {
      {1, 0, {"Opening", "The Band", "Blue Album"}},
      {2, 0, {"Second", "A Guest", "Blue Album"}},
      {3, 0, {"", "The Band", "Blue Album"}},
      {4, 0, {"", "The Band", "Blue Album"}},  // the data track
      {5, MCIERR_OUTOFRANGE, untouched},
      {0, MCIERR_OUTOFRANGE, untouched},
      {256 + 1, MCIERR_OUTOFRANGE, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    CdTrackText text = untouched;
    EXPECT_EQ(rig.device->TrackText(id, c.track, text), c.error);
    EXPECT_EQ(text, c.text);
  }
  CdTrackText text = untouched;
  EXPECT_EQ(rig.device->TrackText(id + 100, 1, text), MCIERR_INVALID_DEVICE_ID);
  std::filesystem::remove(image.cuePath);
  ASSERT_TRUE(WaitUntil([&] { return rig.StatusOf(id, MCI_STATUS_MEDIA_PRESENT) == 0; }));
  EXPECT_EQ(rig.device->TrackText(id, 1, text), MCIERR_DEVICE_NOT_READY);
  EXPECT_EQ(text, untouched);
}

// Track 3 from its start to its end, through the card into SDL's disk driver: exactly its
// samples, then one SUCCESSFUL for the device that played it.
TEST(CdAudio, PlaysATrackExactlyThroughTheCardAndNotifiesOnce) {
  TempDir dir;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue");
  testmedia::DiskAudioOutput out(dir.File("out.raw"));
  testmedia::ScopedEnv realTime("SDL_DISKAUDIODELAY", nullptr);
  auto card = std::make_shared<card::SoundCard>(std::make_unique<SdlBackendAtCdRate>());
  ASSERT_EQ(card->Rate(), 44100);
  Rig rig(image.cuePath, card);
  const MCIDEVICEID id = rig.OpenTmsf();
  ASSERT_EQ(rig.PlayTrack(id, image, 3), 0u);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
  ASSERT_TRUE(rig.notes.WaitForCount(1));
  std::this_thread::sleep_for(200ms);  // room for a wrong second notification
  const auto notes = rig.notes.All();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].code, MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(notes[0].device, id);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_MODE), MCI_MODE_STOP);
  const uint32_t len = image.MsfLength(3);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_POSITION), MakeTmsf(3, MsfMinute(len), MsfSecond(len), MsfFrame(len)));
  rig.device.reset();

  card.reset();
  const testmedia::Audio heard = out.Read(44100, 2);
  const std::vector<int16_t> want = testmedia::TrackSamples(image, 3);
  const std::ptrdiff_t first = testmedia::FirstNonSilentFrame(heard, 0.0f);
  ASSERT_GE(first, 0);
  // The track's first frame is 0 on both sides (both tones start at phase 0).
  const size_t begin = static_cast<size_t>(first) - 1;
  ASSERT_GE(heard.Frames(), begin + want.size() / 2);
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(heard.samples[begin * 2 + i], static_cast<float>(want[i]) / 32768.0f) << "sample " << i;
  }
  for (size_t i = begin * 2 + want.size(); i < heard.samples.size(); ++i) ASSERT_EQ(heard.samples[i], 0.0f) << i;
}

// What ends a play early, and the one notification the play's device gets for it.
TEST(CdAudio, EndsOfAPlayNotifyItsDevice) {
  struct Case {
    const char* name;
    uint32_t code;
    std::function<void(Rig&, MCIDEVICEID, const CdImage&)> act;
  };
  const std::vector<Case> cases = {
      {"newer play", MCI_NOTIFY_SUPERSEDED, [](Rig& r, MCIDEVICEID id, const CdImage& im) { r.PlayTrack(id, im, 2); }},
      {"newer play without notify", MCI_NOTIFY_SUPERSEDED,
       [](Rig& r, MCIDEVICEID id, const CdImage& im) { r.PlayTrack(id, im, 1, MCI_FROM | MCI_TO); }},
      {"stop", MCI_NOTIFY_ABORTED, [](Rig& r, MCIDEVICEID id, const CdImage&) { r.device->Stop(id); }},
      {"close", MCI_NOTIFY_ABORTED, [](Rig& r, MCIDEVICEID id, const CdImage&) { r.device->Close(id); }},
      {"image removed", MCI_NOTIFY_FAILURE,
       [](Rig&, MCIDEVICEID, const CdImage& im) { std::filesystem::remove(im.binPath); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", ShortTracks(2, 300));
    card::NullBackend* backend = nullptr;
    Rig rig(image.cuePath, CapturingCard(&backend));
    const MCIDEVICEID other = rig.device->Open();  // a second device on the same drive
    const MCIDEVICEID id = rig.OpenTmsf();
    ASSERT_EQ(rig.PlayTrack(id, image, 1), 0u);
    ASSERT_TRUE(WaitUntil([&] { return backend->FramesRendered() > 4410; }));
    c.act(rig, id, image);
    ASSERT_TRUE(rig.notes.WaitForCount(1));
    std::this_thread::sleep_for(100ms);
    const auto notes = rig.notes.All();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, c.code);
    EXPECT_EQ(notes[0].device, id);
    EXPECT_NE(notes[0].device, other);
  }
}

TEST(CdAudio, ARemovedImageStopsTheSoundAndShowsTheTrayOpen) {
  TempDir dir;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", ShortTracks(1, 600));
  card::NullBackend* backend = nullptr;
  Rig rig(image.cuePath, CapturingCard(&backend));
  const MCIDEVICEID id = rig.OpenTmsf();
  ASSERT_EQ(rig.PlayTrack(id, image, 1), 0u);
  ASSERT_TRUE(WaitUntil([&] { return backend->FramesRendered() > 4410; }));
  std::filesystem::remove(image.cuePath);
  ASSERT_TRUE(rig.notes.WaitForCount(1));
  EXPECT_EQ(rig.notes.All()[0].code, MCI_NOTIFY_FAILURE);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_MEDIA_PRESENT), 0u);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_MODE), MCI_MODE_OPEN);
  const int64_t at = backend->FramesRendered();
  ASSERT_TRUE(WaitUntil([&] { return backend->FramesRendered() > at + 8820; }));
  const std::vector<float> captured = backend->Captured();
  for (size_t i = static_cast<size_t>(at + 4410) * 2; i < captured.size(); ++i) ASSERT_EQ(captured[i], 0.0f) << i;
}

// Pause holds the position heard (not what was read ahead); a play without a from position
// goes on from it without a lost or repeated sample.
TEST(CdAudio, PauseHoldsAndPlayWithoutFromGoesOnSeamlessly) {
  TempDir dir;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", ShortTracks(2, 60));
  card::NullBackend* backend = nullptr;
  Rig rig(image.cuePath, CapturingCard(&backend));
  const MCIDEVICEID id = rig.OpenTmsf();
  ASSERT_EQ(rig.PlayTrack(id, image, 2), 0u);
  EXPECT_EQ(TmsfTrack(rig.StatusOf(id, MCI_STATUS_POSITION)), 2u);
  ASSERT_TRUE(WaitUntil([&] { return backend->FramesRendered() > 22050; }));
  ASSERT_EQ(rig.device->Pause(id), 0u);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_MODE), MCI_MODE_PAUSE);
  const uint32_t held = rig.StatusOf(id, MCI_STATUS_POSITION);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_POSITION), held);

  // The position is what was heard: the sound rendered so far less the device's latency.
  const size_t rendered = Sounding(backend->Captured()).size() / 2 + 1024;
  const int64_t heldFrames =
      static_cast<int64_t>((TmsfMinute(held) * 60 + TmsfSecond(held)) * 75 + TmsfFrame(held)) * 588;
  EXPECT_NEAR(static_cast<double>(heldFrames), static_cast<double>(rendered) - 1024.0, 2 * 588.0 + 1024.0);
  EXPECT_EQ(rig.notes.All().size(), 0u);

  const uint32_t len = image.MsfLength(2);
  ASSERT_EQ(rig.device->Play(id, MCI_NOTIFY | MCI_TO, 0, MakeTmsf(2, MsfMinute(len), MsfSecond(len), MsfFrame(len))), 0u);
  ASSERT_TRUE(rig.notes.WaitForCount(2));
  const auto notes = rig.notes.All();
  EXPECT_EQ(notes[0].code, MCI_NOTIFY_SUPERSEDED);
  EXPECT_EQ(notes[1].code, MCI_NOTIFY_SUCCESSFUL);
  // The pause fades out the frames that would have come next, and the play fades them in again:
  // the two fades add up to those frames, and the rest is the track as it is.
  const std::vector<float> heard = Sounding(backend->Captured()), track = Sounding(testmedia::TrackSamples(image, 2));
  const size_t fade = 2 * card::WaveOutVoice::kEdgeFadeFrames;  // samples, both sides
  ASSERT_EQ(heard.size(), track.size() + fade);
  const size_t at = static_cast<size_t>(std::mismatch(heard.begin(), heard.end(), track.begin()).first - heard.begin());
  ASSERT_LE(at + fade, track.size());
  for (size_t i = 0; i < fade; ++i) {
    ASSERT_NEAR(heard[at + i] + heard[at + fade + i], track[at + i], 1e-6) << "sample " << at + i;
  }
  EXPECT_TRUE(std::equal(heard.begin() + std::ptrdiff_t(at + 2 * fade), heard.end(), track.begin() + std::ptrdiff_t(at + fade)));
}

// The sound goes through the card's CD line: its mute silences the disc, the wave-out line's
// does not.
TEST(CdAudio, PlaysOnTheCardsCdLine) {
  struct Case {
    bool cdMute, waveOutMute, heard;
  };
  for (const Case& c : {Case{false, true, true}, Case{true, false, false}}) {
    SCOPED_TRACE(c.cdMute ? "CD line muted" : "wave-out line muted");
    TempDir dir;
    const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", ShortTracks(1, 20));
    card::NullBackend* backend = nullptr;
    auto card = CapturingCard(&backend);
    card->LineControl(card::Line::kCd).mute = c.cdMute;
    card->LineControl(card::Line::kWaveOut).mute = c.waveOutMute;
    Rig rig(image.cuePath, card);
    const MCIDEVICEID id = rig.OpenTmsf();
    ASSERT_EQ(rig.PlayTrack(id, image, 1), 0u);
    ASSERT_TRUE(rig.notes.WaitForCount(1));
    EXPECT_EQ(rig.notes.All()[0].code, MCI_NOTIFY_SUCCESSFUL);
    const std::vector<float> sounding = Sounding(backend->Captured());
    if (c.heard) {
      EXPECT_EQ(sounding, Sounding(testmedia::TrackSamples(image, 1)));
    } else {
      // The card ramps a line's level over one block, also from its start level to a mute set
      // before anything played: at most that one block sounds.
      EXPECT_LE(sounding.size() / 2, 512u);
    }
  }
}

TEST(CdAudio, ADataTrackPlaysSilenceToItsEnd) {
  TempDir dir;
  CdImageSpec spec = ShortTracks(1, 20);
  spec.dataSectors = 40;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", spec);
  card::NullBackend* backend = nullptr;
  Rig rig(image.cuePath, CapturingCard(&backend));
  const MCIDEVICEID id = rig.OpenTmsf();
  ASSERT_EQ(rig.PlayTrack(id, image, 2), 0u);
  ASSERT_TRUE(rig.notes.WaitForCount(1));
  EXPECT_EQ(rig.notes.All()[0].code, MCI_NOTIFY_SUCCESSFUL);
  EXPECT_GE(backend->FramesRendered(), 40 * 588);
  EXPECT_TRUE(Sounding(backend->Captured()).empty());
}

// Commands that cannot do anything return without effect and notify nothing.
TEST(CdAudio, CommandsWithoutEffect) {
  TempDir dir;
  const CdImage image = testmedia::WriteCdImage(dir.Path(), "disc.cue", ShortTracks(2, 20));
  Rig rig(image.cuePath, nullptr);
  const MCIDEVICEID id = rig.OpenTmsf();
  EXPECT_NE(rig.device->Play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MakeTmsf(9, 0, 0, 0), MakeTmsf(9, 0, 1, 0)), 0u);
  EXPECT_NE(rig.device->Play(id, MCI_NOTIFY | MCI_FROM | MCI_TO, MakeTmsf(1, 0, 0, 0), MakeTmsf(1, 5, 0, 0)), 0u);
  EXPECT_EQ(rig.device->Pause(id), 0u);
  EXPECT_EQ(rig.device->Stop(id), 0u);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_MODE), MCI_MODE_STOP);
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_POSITION), MakeTmsf(1, 0, 0, 0));
  EXPECT_NE(rig.device->Play(id + 100, MCI_NOTIFY, 0, 0), 0u);

  std::filesystem::remove(image.cuePath);
  ASSERT_TRUE(WaitUntil([&] { return rig.StatusOf(id, MCI_STATUS_MEDIA_PRESENT) == 0; }));
  EXPECT_EQ(rig.StatusOf(id, MCI_STATUS_MODE), MCI_MODE_OPEN);
  uint32_t value = 7;
  EXPECT_NE(rig.device->Status(id, MCI_STATUS_NUMBER_OF_TRACKS, 0, value), 0u);
  EXPECT_EQ(value, 7u);
  EXPECT_NE(rig.PlayTrack(id, image, 1), 0u);
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(rig.notes.All().empty());
}

}  // namespace
}  // namespace quimbo::mci

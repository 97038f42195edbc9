/*
 * Plays ranges of CD audio for device ids that share one drive, one card voice and at most one
 * current play. Play turns positions into sectors, retires the play before it and starts an
 * AudioReader that writes through a LineSink into the voice. The play ends once, in OnReaderEnd
 * when the reader is done or in EndPlay when a command cuts it short, and whichever comes first
 * posts the notification. mu_ guards that ending and gate_ guards which play may write to the
 * voice; the two are not held together here. Status answers come from the watcher's state and the
 * frames the voice reports as heard.
 */
#include "platform/mci/cd_audio_device.h"

#include <algorithm>
#include <chrono>

#include "platform/card/sound_card.h"
#include "platform/card/wave_out_voice.h"
#include "platform/cdrom/cdio_drive.h"

namespace quimbo::mci {

using cdrom::kFramesPerSector;
using cdrom::kSectorsPerSecond;

// One play from its range to its end. It stays at one heap address while it moves from play_ to
// retired_, because the reader refers to its sink and OnReaderEnd knows the play by its pointer.
struct CdAudioDevice::PlayState {
  // Guarded by the driver's mu_.
  MCIDEVICEID owner = 0;
  uint64_t serial = 0;
  bool notify = false;
  bool ended = false;
  uint32_t endCode = 0;
  // The UI thread's.
  int32_t fromSector = 0;
  int fromFrame = 0;
  int32_t toSector = 0;
  // The disc the play was started on; once the watcher reports another serial, the play can no
  // longer be continued and shows as stopped.
  uint64_t discSerial = 0;
  // Marks this play's segment on the voice, so that its writes, heard frames and drained state are
  // not mixed up with another play's.
  uint64_t epoch = 0;
  bool paused = false;
  std::unique_ptr<LineSink> sink;  // outlives the reader
  std::unique_ptr<cdrom::AudioReader> reader;
};

// The CD line as one play's sink: the card voice the driver plays on, open to the play's reader
// only while the play's segment owns the line.
class CdAudioDevice::LineSink final : public cdrom::PcmSink {
 public:
  // `owner` refers to the driver's lineOwner_, so a change there shuts out an old sink at once. A
  // retired reader may still come back from a long read; it then finds no room, and what it writes
  // is dropped.
  LineSink(card::WaveOutVoice* voice, std::mutex& gate, const uint64_t& owner, uint64_t epoch)
      : voice_(voice), gate_(gate), owner_(owner), epoch_(epoch) {}
  int Free() const override {
    std::lock_guard<std::mutex> lock(gate_);
    return owner_ == epoch_ ? voice_->Free() : 0;
  }
  int Write(const float* interleaved, int frames) override {
    std::lock_guard<std::mutex> lock(gate_);
    return owner_ == epoch_ ? voice_->Write(interleaved, frames) : 0;
  }
  void EndOfData() override {
    std::lock_guard<std::mutex> lock(gate_);
    if (owner_ == epoch_) voice_->EndOfData();
  }
  // Needs no gate: the voice running dry on some other segment gives another epoch and does not
  // count as this play's end.
  bool Drained() const override { return voice_->DrainedEpoch() == epoch_; }

 private:
  card::WaveOutVoice* voice_;
  std::mutex& gate_;
  const uint64_t& owner_;  // guarded by gate_
  const uint64_t epoch_;
};

namespace {

// Splits a sector count into minutes, seconds and frames: 10000 sectors are 133 seconds and 25
// sectors, so 2:13:25. SectorsOf is the way back.
uint32_t MsfOf(int32_t sectors) {
  const int32_t seconds = sectors / kSectorsPerSecond;
  return MakeMsf(static_cast<uint32_t>(seconds / 60), static_cast<uint32_t>(seconds % 60),
                 static_cast<uint32_t>(sectors % kSectorsPerSecond));
}

int32_t SectorsOf(uint32_t minutes, uint32_t seconds, uint32_t frames) {
  return static_cast<int32_t>((minutes * 60 + seconds) * kSectorsPerSecond + frames);
}

}  // namespace

CdAudioDevice::CdAudioDevice(MciPoster poster, CdAudioOptions options)
    : poster_(std::move(poster)), options_(std::move(options)) {
  // std::function needs a callable it can copy, so the lambda shares ownership of the drive, which
  // also keeps it alive as long as the watcher may look.
  auto drive = std::make_shared<cdrom::CdioDrive>(options_.source);
  watcher_ = std::make_unique<cdrom::DriveWatcher>([drive] { return drive->Look(); }, options_.watch);
}

CdAudioDevice::~CdAudioDevice() {
  EndPlay(MCI_NOTIFY_ABORTED);
  retired_.clear();  // joins the readers still finishing a read
  // Comes after the readers are joined, since their sinks hold a plain pointer to this voice.
  if (voice_) card_->ReleaseVoice(voice_);
}

MCIDEVICEID CdAudioDevice::Open() {
  // An image is a file, not a spinning disc: the first look at it is quick, worth a short wait
  // so that a disc given at start-up is there at the first open.
  if (options_.source.kind == cdrom::DriveSource::Kind::kImage) watcher_->WaitFirstLook(std::chrono::seconds(1));
  if (!watcher_->State().drive.driveFound) return 0;
  MCIDEVICEID id = nextId_++;
  // 0 tells the caller that the open failed, so the counter skips it when it wraps.
  if (id == 0) id = nextId_++;
  devices_[id] = Device{};
  return id;
}

MCIERROR CdAudioDevice::Close(MCIDEVICEID id) {
  if (!Known(id)) return MCIERR_INVALID_DEVICE_ID;
  // Only the owner's close ends the play; one taken over by another device id goes on.
  if (play_ && play_->owner == id) EndPlay(MCI_NOTIFY_ABORTED);
  devices_.erase(id);
  return 0;
}

MCIERROR CdAudioDevice::SetTimeFormat(MCIDEVICEID id, uint32_t format) {
  if (!Known(id)) return MCIERR_INVALID_DEVICE_ID;
  if (format != MCI_FORMAT_MSF && format != MCI_FORMAT_TMSF && format != MCI_FORMAT_MILLISECONDS) {
    return MCIERR_BAD_TIME_FORMAT;
  }
  devices_[id].timeFormat = format;
  return 0;
}

// Turns a position in the device's own time format into a sector from the start of the program
// area, or -1 when it is malformed or off the disc. The end itself is accepted, in TMSF the
// track's and otherwise the disc's, because an MCI_TO names the sector where play stops; Play
// refuses the disc's end as a start.
int32_t CdAudioDevice::ToSector(MCIDEVICEID id, uint32_t position, const cdrom::DriveState& drive) const {
  switch (devices_.at(id).timeFormat) {
    case MCI_FORMAT_TMSF: {
      const cdrom::TrackInfo* track = drive.Track(static_cast<int>(TmsfTrack(position)));
      if (!track || TmsfSecond(position) > 59 || TmsfFrame(position) >= kSectorsPerSecond) return -1;
      const int32_t offset = SectorsOf(TmsfMinute(position), TmsfSecond(position), TmsfFrame(position));
      return offset <= track->sectors ? track->firstSector + offset : -1;
    }
    case MCI_FORMAT_MSF: {
      if (MsfSecond(position) > 59 || MsfFrame(position) >= kSectorsPerSecond) return -1;
      // Absolute MSF counts the two seconds before the first track.
      const int32_t sector = SectorsOf(MsfMinute(position), MsfSecond(position), MsfFrame(position)) - 150;
      return sector >= 0 && sector <= drive.EndSector() ? sector : -1;
    }
    default: {
      // In 64 bits, because a position above about 57 million ms times 75 no longer fits in 32.
      const int64_t sector = static_cast<int64_t>(position) * kSectorsPerSecond / 1000;
      return sector <= drive.EndSector() ? static_cast<int32_t>(sector) : -1;
    }
  }
}

// The way back from ToSector for status answers. With `rangeEnd` the sector just before decides
// the track: if track 2 holds sectors 1000 to 1999, sector 2000 reads as track 2 at 0:13:25, and
// without it as track 3 at 0:00:00.
uint32_t CdAudioDevice::FromSector(MCIDEVICEID id, int32_t sector, bool rangeEnd, const cdrom::DriveState& drive) const {
  switch (devices_.at(id).timeFormat) {
    case MCI_FORMAT_TMSF: {
      // The end of a played range is the end of its track, not the start of the next one.
      const cdrom::TrackInfo* track = drive.TrackAt(rangeEnd && sector > 0 ? sector - 1 : sector);
      // The disc's end lies in no track, so it is reported as the end of the last one.
      if (!track && !drive.tracks.empty() && sector >= drive.EndSector()) track = &drive.tracks.back();
      if (!track) return 0;
      const uint32_t m = MsfOf(std::min(sector - track->firstSector, track->sectors));
      return MakeTmsf(static_cast<uint32_t>(track->number), MsfMinute(m), MsfSecond(m), MsfFrame(m));
    }
    case MCI_FORMAT_MSF:
      return MsfOf(sector + 150);
    default:
      return static_cast<uint32_t>(static_cast<int64_t>(sector) * 1000 / kSectorsPerSecond);
  }
}

// The place the listener has reached, not the reader, which runs ahead. Takes mu_, so it must not
// be called with mu_ held. A play exists only once voice_ does, so the voice needs no check here.
CdAudioDevice::Spot CdAudioDevice::Heard() const {
  if (!play_) return rest_;
  const PlayState& p = *play_;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A play heard to its end stands exactly there, whatever the rounding of the rate conversion
    // below would leave.
    if (p.ended && p.endCode == MCI_NOTIFY_SUCCESSFUL) return {p.toSector, 0};
  }
  // Until the voice has taken up this play's segment, its count may belong to the one before, so
  // nothing counts as heard yet.
  int64_t heard = voice_->AppliedEpoch() == p.epoch ? std::max<int64_t>(0, voice_->HeardFrames()) : 0;
  const int rate = card_->Rate();
  if (rate != cdrom::kCdRate) heard = heard * cdrom::kCdRate / rate;
  const int64_t total = static_cast<int64_t>(p.fromFrame) + heard;
  // Example: from sector 10, frame 300, with 96000 frames heard at 48000 Hz, heard becomes 88200
  // and total 88500, which is 150 sectors and 300 frames, so sector 160, frame 300.
  Spot spot{p.fromSector + static_cast<int32_t>(total / kFramesPerSector), static_cast<int>(total % kFramesPerSector)};
  if (spot.sector >= p.toSector) spot = {p.toSector, 0};
  return spot;
}

// Retires the current play, if there is one, and remembers where it stopped. `code` is posted only
// if the reader has not ended the play already, so no play is notified twice.
void CdAudioDevice::EndPlay(uint32_t code) {
  if (!play_) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!play_->ended) {
      play_->ended = true;
      play_->endCode = code;
      if (play_->notify) poster_({play_->owner, code, play_->serial});
    }
  }
  // Read before Begin below: once the voice takes up the new segment, the epochs differ and the
  // position would fall back to the play's start.
  rest_ = Heard();
  restAtEnd_ = rest_.sector == play_->toSector;
  play_->reader->RequestStop();  // no waiting: it may be inside a long read
  card_->SetVoiceRunning(voice_, false);
  {
    std::lock_guard<std::mutex> lock(gate_);
    lineOwner_ = 0;  // the reader cannot reach the line any more
    voice_->Begin(card::NewSegmentEpoch(), 0);  // drops what was read ahead
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Kept rather than destroyed, because destroying the reader joins it and would hold up the UI
    // thread for the length of a read.
    retired_.push_back(std::move(play_));
  }
  ReapRetired();
}

void CdAudioDevice::ReapRetired() {
  std::erase_if(retired_, [](const std::unique_ptr<PlayState>& p) { return p->reader->Finished(); });
}

void CdAudioDevice::OnReaderEnd(const PlayState* play, cdrom::AudioReader::End end) {
  const uint32_t code = end == cdrom::AudioReader::End::kHeard ? MCI_NOTIFY_SUCCESSFUL : MCI_NOTIFY_FAILURE;
  std::lock_guard<std::mutex> lock(mu_);
  // A play that was replaced or already ended had its code posted by EndPlay. The pointer is only
  // compared, and play_ stays set after the end so that Heard can still give the position.
  if (play_.get() != play || play_->ended) return;
  play_->ended = true;
  play_->endCode = code;
  if (code == MCI_NOTIFY_FAILURE) voice_->SetRunning(false);  // nothing more of a lost disc is heard
  if (play_->notify) poster_({play_->owner, code, play_->serial});
}

// Takes the voice at the first play and keeps it until the destructor; after a failure the next
// Play tries again.
bool CdAudioDevice::EnsureLine() {
  if (voice_) return true;
  card_ = options_.card ? options_.card : card::SoundCard::Shared();
  voice_ = card_->AcquireVoice(card::Line::kCd);
  return voice_ != nullptr;
}

// Checks the disc and the range before it touches anything, so a refused call leaves the current
// play running. After that it either hands the running play to `id` or replaces it with a new one.
MCIERROR CdAudioDevice::Play(MCIDEVICEID id, uint32_t flags, uint32_t from, uint32_t to) {
  if (!Known(id)) return MCIERR_INVALID_DEVICE_ID;
  ReapRetired();
  const cdrom::WatchedState seen = watcher_->State();
  const cdrom::DriveState& drive = seen.drive;
  if (!drive.mediaPresent) return MCIERR_DEVICE_NOT_READY;

  bool live = false;
  if (play_) {
    std::lock_guard<std::mutex> lock(mu_);
    live = !play_->ended && play_->discSerial == seen.discSerial;
  }
  Spot start;
  if (flags & MCI_FROM) {
    const int32_t sector = ToSector(id, from, drive);
    if (sector < 0) return MCIERR_OUTOFRANGE;
    start = {sector, 0};
  } else {
    start = Heard();
  }
  int32_t end = drive.EndSector();
  if (flags & MCI_TO) {
    end = ToSector(id, to, drive);
    if (end < 0) return MCIERR_OUTOFRANGE;
  }
  // Also refuses a play without MCI_FROM once the disc has been heard to its end, as nothing is
  // left to go on with.
  if (start.sector >= end || start.sector >= drive.EndSector()) return MCIERR_OUTOFRANGE;

  // Going on with the range that plays or is paused: the sound goes on where it is, seamlessly;
  // only the notification changes hands.
  if (live && end == play_->toSector) {
    const Spot heard = Heard();
    // Only the sector has to match, as a program cannot name a frame within it: paused at sector
    // 160, frame 300, a play from sector 160 goes on at frame 300 instead of repeating the start
    // of the sector.
    if (!(flags & MCI_FROM) || start.sector == heard.sector) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        // Posted before the fields change, so the notice carries the old owner and serial.
        if (play_->notify) poster_({play_->owner, MCI_NOTIFY_SUPERSEDED, play_->serial});
        play_->owner = id;
        play_->serial = nextSerial_++;
        play_->notify = (flags & MCI_NOTIFY) != 0;
        devices_[id].playSerial = play_->serial;
      }
      if (play_->paused) {
        play_->paused = false;
        card_->SetVoiceRunning(voice_, true);
      }
      return 0;
    }
  }

  // `start` was taken from Heard above, while the old play's segment was still on the voice.
  EndPlay(MCI_NOTIFY_SUPERSEDED);
  if (!EnsureLine()) return MCIERR_HARDWARE;
  auto play = std::make_unique<PlayState>();
  play->owner = id;
  play->serial = nextSerial_++;
  devices_[id].playSerial = play->serial;
  play->notify = (flags & MCI_NOTIFY) != 0;
  play->fromSector = start.sector;
  play->fromFrame = start.frame;
  play->toSector = end;
  play->discSerial = seen.discSerial;
  play->epoch = card::NewSegmentEpoch();
  play->sink = std::make_unique<LineSink>(voice_, gate_, lineOwner_, play->epoch);
  {
    std::lock_guard<std::mutex> lock(gate_);
    // Owner and segment change under one hold of the gate, so an old reader cannot write into the
    // new segment.
    lineOwner_ = play->epoch;
    voice_->Begin(play->epoch, 0);
  }

  cdrom::ReadJob job;
  job.source = options_.source;
  job.mode = options_.readMode;
  job.tracks = drive.tracks;
  job.fromSector = start.sector;
  job.fromFrame = start.frame;
  job.toSector = end;
  job.discSerial = seen.discSerial;
  job.outRate = card_->Rate();
  const PlayState* raw = play.get();
  play->reader = std::make_unique<cdrom::AudioReader>(std::move(job), *play->sink, watcher_.get(),
                                                      [this, raw](cdrom::AudioReader::End e) { OnReaderEnd(raw, e); });
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set before the reader starts; otherwise one that ends at once would not match play_ in
    // OnReaderEnd and its notification would be lost.
    play_ = std::move(play);
  }
  card_->SetVoiceRunning(voice_, true);
  play_->reader->Start();
  return 0;
}

uint64_t CdAudioDevice::PlaySerial(MCIDEVICEID id) const {
  const auto it = devices_.find(id);
  return it == devices_.end() ? 0 : it->second.playSerial;
}

MCIERROR CdAudioDevice::Stop(MCIDEVICEID id) {
  if (!Known(id)) return MCIERR_INVALID_DEVICE_ID;
  if (play_ && play_->owner == id) EndPlay(MCI_NOTIFY_ABORTED);
  return 0;
}

MCIERROR CdAudioDevice::Pause(MCIDEVICEID id) {
  if (!Known(id)) return MCIERR_INVALID_DEVICE_ID;
  // Pausing another device's play, or one already paused, does nothing and still succeeds.
  if (!play_ || play_->owner != id || play_->paused) return 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (play_->ended) return 0;
  }
  play_->paused = true;
  card_->SetVoiceRunning(voice_, false);
  return 0;
}

MCIERROR CdAudioDevice::Status(MCIDEVICEID id, uint32_t item, uint32_t track, uint32_t& value) {
  if (!Known(id)) return MCIERR_INVALID_DEVICE_ID;
  const cdrom::WatchedState seen = watcher_->State();
  const cdrom::DriveState& drive = seen.drive;
  if (item == MCI_STATUS_MEDIA_PRESENT) {
    value = drive.mediaPresent ? 1 : 0;
    return 0;
  }
  if (item == MCI_STATUS_MODE) {
    if (!drive.mediaPresent) {
      value = drive.trayOpen ? MCI_MODE_OPEN : MCI_MODE_NOT_READY;
      return 0;
    }
    bool playing = false;
    if (play_) {
      std::lock_guard<std::mutex> lock(mu_);
      // After a disc change the mode reads as stopped at once, even if the reader has not reported
      // its end yet.
      playing = !play_->ended && play_->discSerial == seen.discSerial;
    }
    value = !playing ? MCI_MODE_STOP : play_->paused ? MCI_MODE_PAUSE : MCI_MODE_PLAY;
    return 0;
  }
  if (!drive.mediaPresent) return MCIERR_DEVICE_NOT_READY;
  switch (item) {
    case MCI_STATUS_NUMBER_OF_TRACKS:
      value = static_cast<uint32_t>(drive.tracks.size());
      return 0;
    case MCI_STATUS_LENGTH: {
      if (track == 0) {
        value = MsfOf(drive.EndSector());
        return 0;
      }
      const cdrom::TrackInfo* t = drive.Track(static_cast<int>(track));
      if (!t) return MCIERR_OUTOFRANGE;
      value = MsfOf(t->sectors);
      return 0;
    }
    case MCI_STATUS_POSITION: {
      const Spot heard = Heard();
      // With no play left, restAtEnd_ keeps what EndPlay saw, so a finished track still reads as
      // its own end and not as the start of the next.
      value = FromSector(id, heard.sector, play_ ? heard.sector == play_->toSector : restAtEnd_, drive);
      return 0;
    }
    default:
      return MCIERR_UNRECOGNIZED_KEYWORD;
  }
}

MCIERROR CdAudioDevice::TrackText(MCIDEVICEID id, uint32_t track, CdTrackText& text) {
  if (!Known(id)) return MCIERR_INVALID_DEVICE_ID;
  const cdrom::WatchedState seen = watcher_->State();
  if (!seen.drive.mediaPresent) return MCIERR_DEVICE_NOT_READY;
  if (track > 99 || !seen.drive.Track(static_cast<int>(track))) return MCIERR_OUTOFRANGE;
  const cdrom::CdText one = seen.drive.text.Track(static_cast<int>(track));
  text = {one.title, one.performer, seen.drive.text.disc.title};
  return 0;
}

// `drive` is the text of the drive setting. A null `card` is allowed: EnsureLine then takes the
// shared one at the first play.
std::unique_ptr<ICdAudio> CreateCdAudio(MciPoster poster, const std::string& drive, std::shared_ptr<card::SoundCard> card) {
  CdAudioOptions options;
  options.source = cdrom::DriveSource::FromSetting(drive);
  options.card = std::move(card);
  return std::make_unique<CdAudioDevice>(std::move(poster), std::move(options));
}

}  // namespace quimbo::mci

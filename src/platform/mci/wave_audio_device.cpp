// Threading: see wave_audio_device.h. A Recording's fields without a guard note belong to the
// owner thread; the writer and the player threads are started after what they read is set and
// joined before it changes.
#include "platform/mci/wave_audio_device.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/safe_file.h"
#include "platform/card/sound_card.h"
#include "platform/card/wave_out_voice.h"
#include "platform/mci/wave_header.h"

namespace quimbo::mci {

namespace {

// Single-producer single-consumer bytes: the capture's thread pushes, the writer pops.
class ByteRing {
 public:
  // The capacity is fixed here, so a push never allocates on the capture's thread.
  explicit ByteRing(size_t capacity) : buf_(capacity) {}
  // Keeps all of `n` or, when it does not fit, none (and counts it as dropped).
  void Push(const uint8_t* p, size_t n) noexcept {
    // w_ and r_ count bytes since the start and are not wrapped; only the index into buf_ is.
    // Their difference is the fill, so full and empty need no separate flag. The acquire on r_
    // makes sure the writer has finished copying out of the room about to be overwritten.
    const int64_t w = w_.load(std::memory_order_relaxed);
    const int64_t r = r_.load(std::memory_order_acquire);
    if (static_cast<size_t>(w - r) + n > buf_.size()) {
      dropped_.fetch_add(static_cast<int64_t>(n), std::memory_order_relaxed);
      return;
    }
    // Runs at most twice, the second time from the start of the buffer. With 10 bytes of capacity,
    // w at 8 and n of 4, it copies 2 bytes to index 8 and then 2 to index 0.
    for (size_t i = 0; i < n;) {
      const size_t at = static_cast<size_t>(w + static_cast<int64_t>(i)) % buf_.size();
      const size_t k = std::min(n - i, buf_.size() - at);
      std::memcpy(&buf_[at], p + i, k);
      i += k;
    }
    // Published only after the copy: the release pairs with the acquire in Pop, which therefore
    // never sees a count whose bytes are not there yet.
    w_.store(w + static_cast<int64_t>(n), std::memory_order_release);
  }
  // Takes up to `max` bytes, oldest first, and returns how many; 0 means the ring is empty. It
  // never waits, so the writer has to poll.
  size_t Pop(uint8_t* out, size_t max) {
    const int64_t r = r_.load(std::memory_order_relaxed);
    const size_t n = std::min(max, static_cast<size_t>(w_.load(std::memory_order_acquire) - r));
    for (size_t i = 0; i < n;) {
      const size_t at = static_cast<size_t>(r + static_cast<int64_t>(i)) % buf_.size();
      const size_t k = std::min(n - i, buf_.size() - at);
      std::memcpy(out + i, &buf_[at], k);
      i += k;
    }
    r_.store(r + static_cast<int64_t>(n), std::memory_order_release);
    return n;
  }
  int64_t Held() const { return w_.load(std::memory_order_acquire) - r_.load(std::memory_order_acquire); }
  int64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  std::vector<uint8_t> buf_;
  std::atomic<int64_t> w_{0}, r_{0}, dropped_{0};
};

// Goes on after short writes and interrupted calls until all `n` bytes are written. On false errno
// holds the cause, and part of the data may already be in the file.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      // A write of 0 bytes leaves errno unset, but the callers report errno, so it gets a value
      // here.
      if (k == 0) errno = ENOSPC;
      return false;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// The wave-in line's level applied to captured PCM: `p` itself at full level, else a scaled
// copy in `scratch` (sized for the longest block an input gives; a longer one is kept as is).
const uint8_t* ScaleToLevel(const uint8_t* p, size_t n, const WaveFormat& f, const card::LineGain& level,
                            std::vector<uint8_t>& scratch) noexcept {
  // Read once per block, so one block is scaled with one pair of gains even if the level moves
  // meanwhile.
  const float gl = level.LeftNow(), gr = level.RightNow();
  if ((gl == 1.0f && gr == 1.0f) || n > scratch.size()) return p;
  const size_t sample = static_cast<size_t>(f.bits / 8);
  for (size_t i = 0, k = 0; i + sample <= n; i += sample, ++k) {
    // k counts samples, not bytes: in stereo the odd ones are the right channel. Mono follows the
    // left gain.
    const float g = (f.channels == 2 && (k & 1)) ? gr : gl;
    if (sample == 1) {
      // 8-bit PCM is unsigned with silence at 128, so the gain applies to the distance from 128:
      // 200 at gain 0.5 gives 72 * 0.5 + 128 = 164.
      const float v = (static_cast<float>(p[i]) - 128.0f) * g;
      scratch[i] = static_cast<uint8_t>(std::clamp(std::lround(v) + 128, 0L, 255L));
    } else {
      // Put together low byte first, whatever the machine's byte order. Bytes 00 80 are -32768; at
      // gain 0.5 that is -16384, stored as 00 C0.
      const auto s = static_cast<int16_t>(p[i] | p[i + 1] << 8);
      const auto v = static_cast<int16_t>(std::clamp(std::lround(s * g), -32768L, 32767L));
      scratch[i] = static_cast<uint8_t>(v & 0xFF);
      scratch[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
  }
  return scratch.data();
}

// An asked-for folder is taken unchecked, and Open fails if it cannot be used. Otherwise the first
// variable that names an existing, writable directory wins.
std::string SpoolFolder(const std::string& asked) {
  if (!asked.empty()) return asked;
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(var);
    struct stat st {};
    if (v && *v && ::stat(v, &st) == 0 && S_ISDIR(st.st_mode) && ::access(v, W_OK) == 0) return v;
  }
  return "/tmp";
}

// Units are bytes or frames, as long as `perSecond` counts the same: 352800 bytes at 176400 a
// second give 2000 ms. Fractions are cut off, and a value too large for 32 bits stays at the
// maximum.
uint32_t Ms(int64_t units, int64_t perSecond) {
  if (perSecond <= 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(units * 1000 / perSecond, UINT32_MAX));
}

}  // namespace

// One open device: its spool, and at most one take or one play at a time. The threads hold a plain
// pointer to it, so both must be joined before it is destroyed. A joinable `writer` or `player`
// means a take or play the owner has not yet cleaned up, even if it has already ended by itself.
struct WaveAudioDevice::Recording {
  MCIDEVICEID id = 0;
  WaveFormat format;
  int fd = -1;                     // the unlinked spool file
  std::atomic<int64_t> bytes{0};   // kept in the spool; the writer adds while a take runs
  std::atomic<uint32_t> mode{MCI_MODE_STOP};
  std::atomic<uint64_t> pending{0};  // the command still to be notified; whoever takes it posts
  uint64_t lastSerial = 0;
  int64_t positionMs = 0;  // where the device stands when neither recording nor playing
  int64_t dropped = 0;     // over the takes before the current one

  // The take.
  std::mutex captureMu;  // guards capture (the writer stops it after a write error)
  std::unique_ptr<CaptureSource> capture;
  std::unique_ptr<ByteRing> ring;
  std::thread writer;
  std::atomic<bool> stopWriter{false};
  uint64_t takeSerial = 0;

  // The play.
  card::WaveOutVoice* voice = nullptr;
  // Marks the current play on the voice, so Status can tell its heard frames from those of an
  // earlier one.
  uint64_t epoch = 0;
  int cardRate = 48000;
  std::thread player;
  std::atomic<bool> stopPlayer{false};
};

WaveAudioDevice::WaveAudioDevice(MciPoster poster, WaveAudioOptions options)
    : poster_(std::move(poster)), options_(std::move(options)) {
  // Filled in here so that Record can call makeCapture without testing it.
  if (!options_.makeCapture) options_.makeCapture = [] { return MakeSdlCapture(); };
}

// Close removes the entry it is given, so the loop ends. It may still post ABORTED, so whatever
// the poster refers to must outlive this object.
WaveAudioDevice::~WaveAudioDevice() {
  while (!devices_.empty()) Close(devices_.begin()->first);
}

WaveAudioDevice::Recording* WaveAudioDevice::Find(MCIDEVICEID id) const {
  auto it = devices_.find(id);
  return it == devices_.end() ? nullptr : it->second.get();
}

// Posts at most once per serial. The owner, the writer and the player can all try to report the
// same command; the exchange lets only the one that finds the serial still pending do so. Serial 0
// stands for a command without MCI_NOTIFY.
void WaveAudioDevice::Notify(Recording& r, uint32_t code, uint64_t serial) {
  if (serial == 0) return;
  uint64_t expected = serial;
  if (r.pending.compare_exchange_strong(expected, 0) && poster_) poster_(MciNotification{r.id, code, serial});
}

// With serial 3 still pending, a new MCI_NOTIFY command posts SUPERSEDED for 3 and returns 4.
// Without the flag it returns 0 and leaves an older pending command as it is.
uint64_t WaveAudioDevice::TakeNotify(Recording& r, uint32_t flags) {
  if (!(flags & MCI_NOTIFY)) return 0;
  const uint64_t old = r.pending.load();
  Notify(r, MCI_NOTIFY_SUPERSEDED, old);
  ++r.lastSerial;
  r.pending.store(r.lastSerial);
  return r.lastSerial;
}

MCIDEVICEID WaveAudioDevice::Open() {
  const std::string folder = SpoolFolder(options_.spoolFolder);
  // Unnamed from the start where the file system allows, so a kill leaves nothing in the folder;
  // else named for a moment and unlinked at once.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // mkstemp writes the final name over the X's in place, so the same string can then be given to
    // unlink.
    std::string path = folder + "/quimbo-recording-XXXXXX";
    fd = ::mkstemp(path.data());
    if (fd >= 0) ::unlink(path.c_str());  // gone with the descriptor, whatever happens to the program
  }
  if (fd < 0) {
    // Saved before the message is built, since the string work could change errno.
    const int error = errno;
    log::Error("mci", "cannot make a recording file in " + folder + ": " + std::strerror(error));
    return 0;
  }
  auto r = std::make_unique<Recording>();
  // Ids start at 1 and are not reused after a close, which leaves 0 free to mean failure.
  r->id = nextId_++;
  r->fd = fd;
  const MCIDEVICEID id = r->id;
  devices_[id] = std::move(r);
  return id;
}

MCIERROR WaveAudioDevice::Close(MCIDEVICEID id) {
  Recording* r = Find(id);
  if (!r) return MCIERR_INVALID_DEVICE_ID;
  // Both are no-ops when there is nothing to end. Afterwards no thread uses the Recording, which
  // is what allows the descriptor to be closed and the entry erased.
  EndTake(*r);
  EndPlay(*r);
  Notify(*r, MCI_NOTIFY_ABORTED, r->pending.load());
  ::close(r->fd);
  devices_.erase(id);
  return 0;
}

MCIERROR WaveAudioDevice::SetFormat(MCIDEVICEID id, const WaveFormat& format) {
  Recording* r = Find(id);
  if (!r) return MCIERR_INVALID_DEVICE_ID;
  if (!format.Valid()) return MCIERR_OUTOFRANGE;
  // The writer and player read the format and the spool without a lock, so neither may change
  // while they run.
  if (r->mode.load() != MCI_MODE_STOP) return MCIERR_DEVICE_NOT_READY;
  // Setting the format already in use keeps the recording.
  if (format.channels == r->format.channels && format.rate == r->format.rate && format.bits == r->format.bits) {
    return 0;
  }
  // Samples of another format would be garbage in this one.
  if (::ftruncate(r->fd, 0) != 0 || ::lseek(r->fd, 0, SEEK_SET) != 0) return MCIERR_HARDWARE;
  r->bytes.store(0);
  r->positionMs = 0;
  r->format = format;
  return 0;
}

MCIERROR WaveAudioDevice::Seek(MCIDEVICEID id, uint32_t flags) {
  Recording* r = Find(id);
  if (!r) return MCIERR_INVALID_DEVICE_ID;
  EndTake(*r);
  EndPlay(*r);
  Notify(*r, MCI_NOTIFY_ABORTED, r->pending.load());
  // Only what Status reports changes: Play still starts at byte 0 and Record still appends. Any
  // flags without MCI_SEEK_TO_END mean the start.
  r->positionMs = (flags & MCI_SEEK_TO_END) ? Ms(r->bytes.load(), r->format.BytesPerSecond()) : 0;
  return 0;
}

MCIERROR WaveAudioDevice::Record(MCIDEVICEID id, uint32_t flags) {
  Recording* r = Find(id);
  if (!r) return MCIERR_INVALID_DEVICE_ID;
  // A running take simply goes on. With MCI_NOTIFY the new command takes over the report of its
  // end, and the earlier one gets SUPERSEDED.
  if (r->mode.load() == MCI_MODE_RECORD) {
    if (flags & MCI_NOTIFY) r->takeSerial = TakeNotify(*r, flags);
    return 0;
  }
  EndTake(*r);  // one ended by a write error
  EndPlay(*r);
  const uint64_t serial = TakeNotify(*r, flags);
  // At 176400 bytes a second the default 8 seconds make 1411200 bytes. The floor of 65536 keeps
  // the ring usable with a small setting or a low rate.
  const size_t ringBytes = static_cast<size_t>(options_.ringSeconds * r->format.BytesPerSecond());
  r->ring = std::make_unique<ByteRing>(std::max<size_t>(ringBytes, 65536));
  r->stopWriter.store(false);
  r->takeSerial = serial;
  r->mode.store(MCI_MODE_RECORD);
  // Started before the capture, so the first block already has someone to empty the ring.
  r->writer = std::thread([this, r] { Writer(r); });
  bool started = false;
  if (!options_.card) options_.card = card::SoundCard::Shared();
  {
    std::lock_guard<std::mutex> lock(r->captureMu);
    r->capture = options_.makeCapture();
    // The callback keeps plain pointers to the ring and the line's level. EndTake therefore
    // destroys the capture before the ring, and options_.card keeps the card.
    ByteRing* ring = r->ring.get();
    const card::LineGain* level = &options_.card->LineControl(card::Line::kWaveIn);
    const WaveFormat f = r->format;
    // Allocated once per take and shared with the callback, so scaling needs no allocation on the
    // capture's thread.
    auto scratch = std::make_shared<std::vector<uint8_t>>(65536);
    started = r->capture && r->capture->Start(f, [ring, level, f, scratch](const uint8_t* p, int n) {
      ring->Push(ScaleToLevel(p, static_cast<size_t>(n), f, *level, *scratch), static_cast<size_t>(n));
    });
  }
  // The writer is already running, so EndTake has to join it and put the mode back before the
  // failure is reported.
  if (!started) {
    EndTake(*r);
    log::Error("mci", "no sound input to record from");
    Notify(*r, MCI_NOTIFY_FAILURE, serial);
    return MCIERR_HARDWARE;
  }
  return 0;
}

// Runs on the take's own thread until stopWriter is set and the ring is empty, or until a write
// fails. After a failure the thread returns but stays joinable, and the owner cleans up at its
// next Status or command that calls EndTake.
void WaveAudioDevice::Writer(Recording* r) {
  std::vector<uint8_t> buf(65536);
  bool failed = false;
  for (;;) {
    const bool last = r->stopWriter.load();  // read before the pop: nothing is left behind
    size_t n;
    while ((n = r->ring->Pop(buf.data(), buf.size())) > 0 && !failed) {
      // Whole frames only, so a short write never splits one.
      if (!WriteAll(r->fd, buf.data(), n)) {
        failed = true;
        const int error = errno;
        log::Error("mci", std::string("recording stopped, the recording file cannot be written: ") +
                              std::strerror(error));
        // Keep what was written whole: back to the last whole frame.
        const off_t end = ::lseek(r->fd, 0, SEEK_END);
        // With 4-byte frames an end at 1002 is cut to 1000. A failed lseek gives -1 and keeps
        // nothing.
        const int64_t kept = end > 0 ? end - end % r->format.BlockAlign() : 0;
        if (::ftruncate(r->fd, kept) != 0) {
        }
        r->bytes.store(kept);
        {
          // The lock keeps EndTake from destroying the capture during this call.
          std::lock_guard<std::mutex> lock(r->captureMu);
          if (r->capture) r->capture->Stop();
        }
        r->mode.store(MCI_MODE_STOP);
        Notify(*r, MCI_NOTIFY_FAILURE, r->pending.load());
        break;
      }
      r->bytes.fetch_add(static_cast<int64_t>(n));
    }
    if (last || failed) return;
    // The ring does not signal, so it is polled. At 176400 bytes a second about 3500 bytes gather
    // in 20 ms, far less than it holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The order matters: first the capture stops, so nothing more is pushed, then the writer is told
// to finish and makes a last pass over the ring. The other way round, late blocks could stay
// behind.
void WaveAudioDevice::EndTake(Recording& r) {
  if (!r.writer.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(r.captureMu);
    if (r.capture) r.capture->Stop();
  }
  r.stopWriter.store(true);
  // Joined without captureMu held, because the writer takes that lock after a write error and
  // would otherwise never finish.
  r.writer.join();
  {
    std::lock_guard<std::mutex> lock(r.captureMu);
    r.capture.reset();
  }
  const int64_t dropped = r.ring->Dropped();
  if (dropped > 0) {
    log::Warning("mci", "the recording lost " + std::to_string(dropped) +
                            " bytes the input gave faster than they could be kept");
  }
  r.dropped += dropped;
  r.ring.reset();
  r.mode.store(MCI_MODE_STOP);
  r.positionMs = Ms(r.bytes.load(), r.format.BytesPerSecond());
}

MCIERROR WaveAudioDevice::Play(MCIDEVICEID id, uint32_t flags) {
  Recording* r = Find(id);
  if (!r) return MCIERR_INVALID_DEVICE_ID;
  EndTake(*r);
  EndPlay(*r);
  // Comes after EndPlay, so the old player can no longer post. An old play still pending is
  // reported as SUPERSEDED if this command has MCI_NOTIFY.
  const uint64_t serial = TakeNotify(*r, flags);
  if (!options_.card) options_.card = card::SoundCard::Shared();
  r->voice = options_.card->AcquireVoice(card::Line::kWaveOut);
  if (!r->voice) {
    Notify(*r, MCI_NOTIFY_FAILURE, serial);
    return MCIERR_DEVICE_NOT_READY;
  }
  r->cardRate = options_.card->Rate();
  r->epoch = card::NewSegmentEpoch();
  r->voice->Begin(r->epoch, 0);
  // The last EndPlay left this set; a new player would quit at once if it were not cleared before
  // the thread starts.
  r->stopPlayer.store(false);
  r->mode.store(MCI_MODE_PLAY);
  options_.card->SetVoiceRunning(r->voice, true);
  r->player = std::thread([this, r, serial] { Player(r, serial); });
  return 0;
}

// Feeds the spool through an SDL stream that turns it into stereo float at the card's rate, then
// waits until the voice has played it. When stopped it leaves without touching mode or
// notification, which are then up to the owner.
void WaveAudioDevice::Player(Recording* r, uint64_t serial) {
  const WaveFormat f = r->format;
  SDL_AudioStream* stream = SDL_NewAudioStream(f.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, static_cast<Uint8>(f.channels),
                                               f.rate, AUDIO_F32SYS, 2, r->cardRate);
  const int64_t length = r->bytes.load();
  std::vector<uint8_t> in(static_cast<size_t>(f.BlockAlign()) * 4096);
  std::vector<float> out(2 * 8192);
  // Moves everything the stream has ready into the voice and returns false only when told to stop.
  // The voice may take fewer frames than offered, so the rest is offered again once there is room.
  auto drain = [&]() {
    for (;;) {
      const int got = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(float)));
      if (got <= 0) return true;
      const float* p = out.data();
      // The stream counts bytes and the voice counts stereo frames of 8 bytes: 65536 bytes are
      // 8192 frames.
      int frames = got / static_cast<int>(2 * sizeof(float));
      while (frames > 0) {
        if (r->stopPlayer.load()) return false;
        const int n = r->voice->Write(p, frames);
        p += 2 * n;
        frames -= n;
        if (frames > 0) r->voice->WaitForRoom(std::max(frames, r->voice->Capacity() / 2));
      }
    }
  };
  bool ok = stream != nullptr;
  for (int64_t at = 0; ok && at < length;) {
    // pread does not move the descriptor's offset, on which the writer relies to append.
    const ssize_t k = ::pread(r->fd, in.data(), static_cast<size_t>(std::min<int64_t>(in.size(), length - at)), at);
    if (k <= 0) break;
    at += k;
    ok = SDL_AudioStreamPut(stream, in.data(), static_cast<int>(k)) == 0 && drain();
  }
  if (ok && stream) {
    // The converter may hold back the last samples while it waits for more input; the flush
    // releases them for a final drain.
    SDL_AudioStreamFlush(stream);
    ok = drain();
  }
  if (stream) SDL_FreeAudioStream(stream);
  if (!ok || r->stopPlayer.load()) return;
  r->voice->EndOfData();
  while (!r->stopPlayer.load() && !r->voice->WaitForDrain(r->epoch)) {
  }
  if (r->stopPlayer.load()) return;
  // The voice is stopped but not released here; EndPlay does that on the owner thread after the
  // join.
  r->voice->SetRunning(false);
  r->mode.store(MCI_MODE_STOP);
  Notify(*r, MCI_NOTIFY_SUCCESSFUL, serial);
}

void WaveAudioDevice::EndPlay(Recording& r) {
  if (!r.player.joinable()) return;
  // Set before Wake, so a player roused from a wait on the voice finds the flag and leaves.
  r.stopPlayer.store(true);
  r.voice->Wake();
  r.player.join();
  r.voice->SetRunning(false);
  // Only after the join, since the player uses the voice until it returns.
  options_.card->ReleaseVoice(r.voice);
  r.voice = nullptr;
  r.mode.store(MCI_MODE_STOP);
  r.positionMs = 0;
}

MCIERROR WaveAudioDevice::Stop(MCIDEVICEID id) {
  Recording* r = Find(id);
  if (!r) return MCIERR_INVALID_DEVICE_ID;
  EndTake(*r);
  EndPlay(*r);
  // Posts nothing if the play has already reported SUCCESSFUL or the take FAILURE, because that
  // cleared `pending`.
  Notify(*r, MCI_NOTIFY_ABORTED, r->pending.load());
  return 0;
}

MCIERROR WaveAudioDevice::Save(MCIDEVICEID id, const std::string& path, std::string* cause) {
  Recording* r = Find(id);
  if (!r) return MCIERR_INVALID_DEVICE_ID;
  // A take is still adding to the spool. A play is no obstacle, since it only reads.
  if (r->mode.load() == MCI_MODE_RECORD) return MCIERR_DEVICE_NOT_READY;
  auto fail = [&](const std::string& what, int err) {
    if (cause) *cause = what + ": " + std::strerror(err);
    return MCIERR_HARDWARE;
  };
  files::SafeWriter out(path);
  if (out.Error() != 0) return fail("cannot write beside " + path, out.Error());
  // Read once, so the header and the copied data agree on the length.
  const int64_t length = r->bytes.load();
  const std::vector<uint8_t> h = WaveFileHeader(r->format, length);
  bool ok = out.Write(h.data(), h.size());
  std::vector<uint8_t> buf(1 << 16);
  for (int64_t at = 0; ok && at < length;) {
    const ssize_t k = ::pread(r->fd, buf.data(), static_cast<size_t>(std::min<int64_t>(buf.size(), length - at)), at);
    if (k <= 0) {
      // The spool ended before `length`; a read of 0 sets no errno, so one is supplied for the
      // message.
      if (k == 0) errno = EIO;
      ok = false;
      break;
    }
    ok = out.Write(buf.data(), static_cast<size_t>(k));
    at += k;
  }
  if (!ok) {
    // The writer's own error comes first; without one it was the read that failed, and errno has
    // its cause. Taken before Abort, which could change errno.
    const int err = out.Error() != 0 ? out.Error() : errno;
    out.Abort();
    return fail("cannot write " + path, err);
  }
  if (const int err = out.Commit()) return fail("cannot replace " + path, err);
  return 0;
}

MCIERROR WaveAudioDevice::Status(MCIDEVICEID id, uint32_t item, uint32_t& value) {
  Recording* r = Find(id);
  if (!r) return MCIERR_INVALID_DEVICE_ID;
  const uint32_t mode = r->mode.load();
  if (mode == MCI_MODE_STOP && r->writer.joinable()) EndTake(*r);  // ended by a write error
  switch (item) {
    case MCI_STATUS_MODE:
      value = r->mode.load();
      return 0;
    case MCI_STATUS_LENGTH: {
      // Bytes still in the ring count as recorded, so the length does not lag behind the writer.
      const int64_t held = r->ring ? r->ring->Held() : 0;
      value = Ms(r->bytes.load() + held, r->format.BytesPerSecond());
      return 0;
    }
    case MCI_STATUS_POSITION:
      if (mode == MCI_MODE_RECORD) {
        value = Ms(r->bytes.load() + (r->ring ? r->ring->Held() : 0), r->format.BytesPerSecond());
      } else if (mode == MCI_MODE_PLAY && r->voice && r->voice->AppliedEpoch() == r->epoch) {
        // Frames heard are at the card's rate, not the recording's: 24000 at 48000 a second are
        // 500 ms. Until the voice has applied this play's epoch, positionMs is reported instead.
        value = Ms(r->voice->HeardFrames(), r->cardRate);
      } else if (mode == MCI_MODE_STOP && r->player.joinable()) {
        value = Ms(r->bytes.load(), r->format.BytesPerSecond());  // played to its end
      } else {
        value = static_cast<uint32_t>(r->positionMs);
      }
      return 0;
    default:
      return MCIERR_UNRECOGNIZED_KEYWORD;
  }
}

uint64_t WaveAudioDevice::CommandSerial(MCIDEVICEID id) const {
  const Recording* r = Find(id);
  return r ? r->lastSerial : 0;
}

int64_t WaveAudioDevice::DroppedBytes(MCIDEVICEID id) const {
  const Recording* r = Find(id);
  if (!r) return 0;
  // EndTake adds the ring's count to `dropped` and then deletes the ring, so no loss is counted
  // twice.
  return r->dropped + (r->ring ? r->ring->Dropped() : 0);
}

std::unique_ptr<IWaveAudio> CreateWaveAudio(MciPoster poster, std::shared_ptr<card::SoundCard> card) {
  WaveAudioOptions o;
  o.card = std::move(card);
  return std::make_unique<WaveAudioDevice>(std::move(poster), std::move(o));
}

}  // namespace quimbo::mci

#include "platform/cdrom/cdio_drive.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/cdrom/cd_text.h"

namespace quimbo::cdrom {

namespace {

void QuietLibcdio() {
  static std::once_flag once;
  std::call_once(once, [] { cdio_log_set_handler([](cdio_log_level_t, const char[]) {}); });
}

struct CdioCloser {
  void operator()(CdIo_t* p) const { cdio_destroy(p); }
};
using CdioPtr = std::unique_ptr<CdIo_t, CdioCloser>;

// libcdio's default drive; empty when the machine has none.
std::string DefaultDevice() {
  char* name = cdio_get_default_device(nullptr);
  std::string path = name ? name : "";
  std::free(name);
  return path;
}

// The disc's tracks, or none when libcdio sees no disc.
std::vector<TrackInfo> ReadToc(CdIo_t* p) {
  std::vector<TrackInfo> tracks;
  const track_t first = cdio_get_first_track_num(p);
  const track_t count = cdio_get_num_tracks(p);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return tracks;
  for (int i = first; i < first + count; ++i) {
    const lsn_t start = cdio_get_track_lsn(p, static_cast<track_t>(i));
    const lsn_t next = i + 1 < first + count ? cdio_get_track_lsn(p, static_cast<track_t>(i + 1))
                                             : cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
    if (start == CDIO_INVALID_LSN || next == CDIO_INVALID_LSN || next <= start) return {};
    tracks.push_back({i, start, next - start, cdio_get_track_format(p, static_cast<track_t>(i)) == TRACK_FORMAT_AUDIO});
  }
  return tracks;
}

// The CD-Text libcdio read, for the tracks of `tracks`: the English block when the disc has one,
// else the first block read. libcdio hands UTF-8 where it could convert the disc's charset; CleanCdText
// makes sure of it either way.
DiscText TextOf(cdtext_t* text, const std::vector<TrackInfo>& tracks) {
  DiscText out;
  if (!text) return out;
  if (const cdtext_lang_t* languages = cdtext_list_languages_v2(text)) {
    int pick = -1;
    for (int i = 0; i < 8; ++i) {
      if (languages[i] == CDTEXT_LANGUAGE_ENGLISH) {
        pick = i;
        break;
      }
      if (pick < 0 && languages[i] != CDTEXT_LANGUAGE_BLOCK_UNUSED) pick = i;
    }
    if (pick < 0) pick = 0;
    cdtext_set_language_index(text, pick);
  }
  auto field = [text](cdtext_field_t f, int track) {
    const char* value = cdtext_get_const(text, f, static_cast<track_t>(track));
    return CleanCdText(value ? value : "");
  };
  out.disc = {field(CDTEXT_FIELD_TITLE, 0), field(CDTEXT_FIELD_PERFORMER, 0)};
  for (const TrackInfo& t : tracks) {
    CdText one{field(CDTEXT_FIELD_TITLE, t.number), field(CDTEXT_FIELD_PERFORMER, t.number)};
    if (!one.title.empty() || !one.performer.empty()) out.tracks[t.number] = std::move(one);
  }
  return out;
}

// The cue's own CD-Text, for the tracks libcdio agreed on.
DiscText TextOf(const CueSheet& sheet) {
  DiscText out;
  out.disc = {CleanCdText(sheet.title), CleanCdText(sheet.performer)};
  for (const CueSheet::Track& t : sheet.tracks) {
    CdText one{CleanCdText(t.title), CleanCdText(t.performer)};
    if (!one.title.empty() || !one.performer.empty()) out.tracks[t.number] = std::move(one);
  }
  return out;
}

bool Stat(const std::string& path, int64_t& bytes, int64_t& time) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  bytes = st.st_size;
  time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

constexpr size_t kPackBytes = 18;

// libcdio gathers each string of the packs into a buffer of 256 bytes without a bound, so a disc
// with a longer string would overflow it: every run of text ends after kMaxRun bytes, and what
// follows up to the string's own end is dropped. The count follows libcdio's: over the text bytes
// of the text packs (a genre pack's code not counted), ended by a 0 once more than one byte ran.
void BoundTextRuns(std::vector<uint8_t>& packs) {
  constexpr int kMaxRun = 250;
  int run = 0;
  bool dropping = false;
  for (size_t at = 0; at + kPackBytes <= packs.size(); at += kPackBytes) {
    uint8_t* pack = &packs[at];
    const uint8_t type = pack[0];
    if (!((type >= 0x80 && type <= 0x87) || type == 0x8E)) continue;
    for (int j = 4 + (type == 0x87 && pack[4] <= 31 ? 2 : 0); j < 16; ++j) {
      if (pack[j] == 0) {
        dropping = false;
        if (run > 1) run = 0;
      } else if (dropping) {
        pack[j] = 0;
      } else if (run >= kMaxRun) {
        pack[j] = 0;
        run = 0;
        dropping = true;
      } else {
        ++run;
      }
    }
  }
}

}  // namespace

DiscText DiscTextOfPacks(const uint8_t* packs, size_t bytes, const std::vector<TrackInfo>& tracks) {
  // Eight blocks of at most 256 packs are all a disc can hold.
  bytes = std::min(bytes, size_t(8 * 256) * kPackBytes);
  bytes -= bytes % kPackBytes;
  if (bytes == 0) return {};
  // Double-byte text (the Japanese blocks of a disc) libcdio cannot read, and it stops reading at
  // the first such pack: those blocks are left out, the others read.
  unsigned doubleByte = 0;  // a bit per block
  for (size_t at = 0; at < bytes; at += kPackBytes) {
    if (packs[at + 3] & 0x80) doubleByte |= 1u << ((packs[at + 3] >> 4) & 7);
  }
  std::vector<uint8_t> copy;
  copy.reserve(bytes);
  for (size_t at = 0; at < bytes; at += kPackBytes) {
    if (!(doubleByte >> ((packs[at + 3] >> 4) & 7) & 1)) copy.insert(copy.end(), packs + at, packs + at + kPackBytes);
  }
  if (copy.empty()) return {};
  BoundTextRuns(copy);
  std::unique_ptr<cdtext_t, void (*)(cdtext_t*)> text(cdtext_init(), cdtext_destroy);
  if (!text || cdtext_data_init(text.get(), copy.data(), copy.size()) != 0) return {};
  return TextOf(text.get(), tracks);
}

namespace {

// The disc's text packs, read raw and parsed by DiscTextOfPacks rather than by libcdio's own
// read, so that they pass its guard first.
DiscText ReadDiscText(CdIo_t* p, const std::vector<TrackInfo>& tracks) {
  uint8_t* raw = cdio_get_cdtext_raw(p);
  if (!raw) return {};
  // The reply's first two bytes give the length of what follows them: two reserved bytes, then
  // the packs. libcdio reads at most 9216 bytes (less in some versions' buffer than a disc may
  // claim) and keeps the claimed length, so the length is held to what it read.
  constexpr size_t kLibcdioRead = 9216 - 2;
  const size_t length = std::min(static_cast<size_t>(raw[0]) << 8 | raw[1], kLibcdioRead);
  DiscText text = length > 2 ? DiscTextOfPacks(raw + 4, length - 2, tracks) : DiscText{};
  cdio_free(raw);
  return text;
}

}  // namespace

DriveSource DriveSource::FromSetting(const std::string& text) {
  if (text.empty()) return {Kind::kDefault, {}};
  struct stat st {};
  if (::stat(text.c_str(), &st) == 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))) return {Kind::kDevice, text};
  if (text.rfind("/dev/", 0) == 0) return {Kind::kDevice, text};  // a drive that is not plugged in
  return {Kind::kImage, text};
}

CdioDrive::CdioDrive(DriveSource source) : source_(std::move(source)) {
  QuietLibcdio();
  // A drive made at start-up clears what a killed run left, whether or not it opens an image.
  SweepStaleImageLinks();
}
CdioDrive::~CdioDrive() = default;

DriveState CdioDrive::Look() {
  return source_.kind == DriveSource::Kind::kImage ? LookAtImage() : LookAtDevice();
}

DriveState CdioDrive::LookAtImage() {
  DriveState empty;
  empty.driveFound = true;
  empty.trayOpen = true;  // no usable image: as a drive with its door open
  ImageStamp stamp;
  std::optional<CueSheet> sheet;
  if (Stat(source_.path, stamp.cueBytes, stamp.cueTime)) sheet = ReadCueSheet(source_.path);
  if (!sheet || !Stat(sheet->binPath, stamp.binBytes, stamp.binTime)) {
    lastStamp_.reset();
    return empty;
  }
  stamp.binPath = sheet->binPath;
  if (lastStamp_ && *lastStamp_ == stamp) return lastImageState_;

  DriveState state = empty;
  const std::string cue = links_.Point(source_.path, sheet->binPath);
  CdioPtr p(cue.empty() ? nullptr : cdio_open_cue(cue.c_str()));
  if (p) {
    state.tracks = ReadToc(p.get());
    // Our own reading of the cue and libcdio's must agree, or the image is not what it says.
    if (state.tracks.size() != sheet->tracks.size()) state.tracks.clear();
  }
  state.mediaPresent = !state.tracks.empty();
  if (state.mediaPresent) state.text = TextOf(*sheet);
  state.trayOpen = !state.mediaPresent;
  lastStamp_ = stamp;
  lastImageState_ = state;
  return state;
}

DriveState CdioDrive::LookAtDevice() {
  DriveState state;
  const std::string path = source_.kind == DriveSource::Kind::kDevice ? source_.path : DefaultDevice();
  if (path.empty()) return state;
  CdioPtr p(cdio_open(path.c_str(), DRIVER_DEVICE));
  if (!p) return state;
  state.driveFound = true;
  state.trayOpen = mmc_get_tray_status(p.get()) == 1;
  if (!state.trayOpen) state.tracks = ReadToc(p.get());
  state.mediaPresent = !state.tracks.empty();
  // CD-Text is read once per disc, not at every look: the same table of contents is the same disc.
  if (!state.mediaPresent) {
    lastDeviceTracks_.clear();
  } else if (state.tracks == lastDeviceTracks_) {
    state.text = lastDeviceText_;
  } else {
    state.text = ReadDiscText(p.get(), state.tracks);
    lastDeviceTracks_ = state.tracks;
    lastDeviceText_ = state.text;
  }
  return state;
}


namespace {

class DirectReader final : public SectorReader {
 public:
  DirectReader(CdioPtr p, std::unique_ptr<ImageLinks> links) : p_(std::move(p)), links_(std::move(links)) {}
  bool Seek(int32_t sector) override {
    next_ = sector;
    return true;
  }
  bool ReadNext(int16_t* frames) override {
    if (cdio_read_audio_sectors(p_.get(), frames, next_, 1) != DRIVER_OP_SUCCESS) return false;
    ++next_;
    return true;
  }

 private:
  CdioPtr p_;
  std::unique_ptr<ImageLinks> links_;
  lsn_t next_ = 0;
};

// Read errors paranoia reports through its callback, which takes no context: counted per thread.
thread_local int tReadErrors = 0;
void ParanoiaCallback(long, paranoia_cb_mode_t mode) {
  if (mode == PARANOIA_CB_READERR) ++tReadErrors;
}

class ParanoiaReader final : public SectorReader {
 public:
  ParanoiaReader(CdioPtr p, std::unique_ptr<ImageLinks> links, cdrom_drive_t* drive, cdrom_paranoia_t* paranoia)
      : p_(std::move(p)), links_(std::move(links)), drive_(drive), paranoia_(paranoia) {}
  ~ParanoiaReader() override {
    cdio_paranoia_free(paranoia_);
    cdio_cddap_close_no_free_cdio(drive_);
  }
  bool Seek(int32_t sector) override { return cdio_paranoia_seek(paranoia_, sector, SEEK_SET) >= 0; }
  bool ReadNext(int16_t* frames) override {
    tReadErrors = 0;
    const int16_t* data = cdio_paranoia_read_limited(paranoia_, &ParanoiaCallback, 20);
    if (!data || tReadErrors > 0) return false;
    std::memcpy(frames, data, kSectorBytes);
    return true;
  }

 private:
  CdioPtr p_;
  std::unique_ptr<ImageLinks> links_;
  cdrom_drive_t* drive_;
  cdrom_paranoia_t* paranoia_;
};

}  // namespace

std::unique_ptr<SectorReader> OpenSectorReader(const DriveSource& source, ReadMode mode) {
  QuietLibcdio();
  const bool image = source.kind == DriveSource::Kind::kImage;
  std::unique_ptr<ImageLinks> links;
  CdioPtr p;
  if (image) {
    const std::optional<CueSheet> sheet = ReadCueSheet(source.path);
    if (!sheet) return nullptr;
    links = std::make_unique<ImageLinks>();
    const std::string cue = links->Point(source.path, sheet->binPath);
    if (cue.empty()) return nullptr;
    p.reset(cdio_open_cue(cue.c_str()));
  } else {
    const std::string path = source.kind == DriveSource::Kind::kDevice ? source.path : DefaultDevice();
    if (!path.empty()) p.reset(cdio_open(path.c_str(), DRIVER_DEVICE));
  }
  if (!p) return nullptr;
  if (mode == ReadMode::kAuto) mode = image ? ReadMode::kDirect : ReadMode::kParanoia;
  if (mode == ReadMode::kDirect) return std::make_unique<DirectReader>(std::move(p), std::move(links));

  cdrom_drive_t* drive = cdio_cddap_identify_cdio(p.get(), CDDA_MESSAGE_FORGETIT, nullptr);
  if (!drive) return nullptr;
  cdio_cddap_verbose_set(drive, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
  if (cdio_cddap_open(drive) != 0) {
    cdio_cddap_close_no_free_cdio(drive);
    return nullptr;
  }
  // An image holds little-endian samples; paranoia would otherwise guess the order from the data.
  if (image) drive->bigendianp = 0;
  cdrom_paranoia_t* paranoia = cdio_paranoia_init(drive);
  if (!paranoia) {
    cdio_cddap_close_no_free_cdio(drive);
    return nullptr;
  }
  cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
  return std::make_unique<ParanoiaReader>(std::move(p), std::move(links), drive, paranoia);
}

}  // namespace quimbo::cdrom

// Album cue sheets through libcue (see album_cue.h). The screening before the parse is a scan of
// lines for the few words it needs (FILE's type, how many TRACKs): libcue does the reading.
#include "playlist/album_cue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

extern "C" {
#include <libcue.h>
}

#include "platform/base/bounded_read.h"
#include "playlist/list_formats.h"

namespace quimbo {

namespace {

constexpr int kMaxTracks = 99;  // a CD's, and libcue's
constexpr double kFramesPerSecond = 75.0;

std::string Upper(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: toupper is undefined for negative values, which bytes
  // from 0x80 up become where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

bool EndsWithCue(std::string_view path) {
  // A bare ".cue" with no name before it does not count, in either case of letters.
  return path.size() > 4 && Upper(path.substr(path.size() - 4)) == ".CUE";
}

// What a look at the lines tells before libcue parses them.
struct Screen {
  std::string refusal;  // non-empty: not parsed, for this reason
  bool discImage = false;
};

// Decides from the raw lines whether the text goes to libcue at all. Control bytes refuse it at
// once; otherwise the whole text is read, counting TRACK lines and looking at the type that ends
// each FILE line.
Screen ScreenSheet(std::string_view text) {
  Screen screen;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass, so titles in UTF-8 or an 8-bit code page are accepted. A NUL is
    // refused here, which matters because libcue gets the text as a C string and would stop at it.
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') {
      screen.refusal = "not a cue sheet (binary bytes)";
      return screen;
    }
  }
  int tracks = 0;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    // Six characters are enough to tell a longer word from the five-letter TRACK: "TRACKLIST" is
    // cut to "TRACKL" and does not match. A line without blanks gives npos, which min brings down
    // to 6.
    const std::string word = Upper(line.substr(0, std::min(line.find_first_of(" \t"), size_t(6))));
    if (word == "TRACK") ++tracks;
    if (word == "FILE") {
      // The type is the last word, so blanks inside a quoted file name do no harm: FILE "my
      // disc.bin" BINARY gives BINARY. With no blank, npos + 1 wraps to 0 and the whole line is
      // compared, matching neither type.
      const size_t blank = line.find_last_of(" \t");
      const std::string type = Upper(line.substr(blank + 1));
      if (type == "BINARY" || type == "MOTOROLA") screen.discImage = true;
    }
  }
  if (tracks == 0) screen.refusal = "not a cue sheet (no TRACK)";
  if (tracks > kMaxTracks) screen.refusal = "more than 99 tracks";
  return screen;
}

struct CdFreer {
  void operator()(Cd* cd) const { cd_delete(cd); }
};
using CdPtr = std::unique_ptr<Cd, CdFreer>;

// libcue's parser (flex and bison) keeps its state in globals: one parse at a time.
CdPtr ParseWithLibcue(const std::string& text) {
  static std::mutex parsing;
  std::lock_guard<std::mutex> lock(parsing);
  // A failed parse gives null, which the pointer holds without calling cd_delete; the caller tests
  // for it.
  return CdPtr(cue_parse_string(text.c_str()));
}

std::string TextField(const Cdtext* text, Pti pti) {
  const char* value = text ? cdtext_get(pti, text) : nullptr;
  return value ? std::string(value) : std::string();
}

// The file a FILE line names: as written (relative to the sheet's folder), else the same name
// in the sheet's folder (sheets written elsewhere name other folders, often with '\').
std::string ResolveFile(std::string name, const std::string& folder) {
  namespace fs = std::filesystem;
  std::replace(name.begin(), name.end(), '\\', '/');
  // A name with a drive letter counts as relative: "C:\Music\a.wav" is looked for as
  // "C:/Music/a.wav" under the folder, and when that is missing, as "a.wav" in the folder itself.
  const fs::path named = name.starts_with('/') ? fs::path(name) : fs::path(folder) / name;
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling link keeps its written name and
  // FileFault reports it.
  const fs::file_type type = fs::symlink_status(named, ec).type();  // a missing name is no error here
  if (type != fs::file_type::not_found && type != fs::file_type::none) return named.lexically_normal().string();
  const fs::path here = fs::path(folder) / fs::path(name).filename();
  if (fs::exists(here, ec)) return here.lexically_normal().string();
  // Neither place has the file: the name as written is returned, so the fault reported later names
  // what the sheet asked for.
  return named.lexically_normal().string();
}

// Empty when `path` is a regular file; else why it is not played.
std::string FileFault(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "not found";
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return {};
}

// The INDEX times of a track that run backwards (INDEX 00 after 01, 02 before 01, ...).
bool IndicesRunBackwards(const Track* track) {
  long last = -1;
  for (int i = 0; i <= kMaxTracks; ++i) {
    const long at = track_get_index(track, i);
    // A negative time means the track has no such INDEX. Gaps in the numbering are allowed, and so
    // are equal times.
    if (at < 0) continue;
    if (at < last) return true;
    last = at;
  }
  return false;
}

std::string TrackLabel(const std::string& sheet, int number) {
  return PrintableEntry(CueTrackPath(sheet, number));
}

// The tracks of a parsed sheet, each checked against its file and the next track.
void CollectTracks(const Cd* cd, const std::string& sheet, AlbumCue& out) {
  const std::string folder = ListFolder(sheet);
  const Cdtext* disc = cd_get_cdtext(cd);
  const std::string discPerformer = TextField(disc, PTI_PERFORMER);
  const std::string discTitle = TextField(disc, PTI_TITLE);
  // Many tracks often share one file; its fault is reported once, while each of those tracks is
  // still left out.
  std::set<std::string> faultyFiles;
  const int count = std::min(cd_get_ntrack(cd), kMaxTracks);
  for (int i = 1; i <= count; ++i) {
    const Track* track = cd_get_track(cd, i);
    // The loop number still counts a data track: with data first, the first audio item is number
    // 2.
    if (!track || track_get_mode(track) != MODE_AUDIO) continue;  // data tracks are no items
    const char* name = track_get_filename(track);
    if (!name || !*name) {
      out.skipped.push_back(TrackLabel(sheet, i) + ": no FILE names its sound");
      continue;
    }
    // INDEX 01 is where the track proper begins, so a pause before it (INDEX 00) is not played as
    // part of this track.
    const long start = track_get_index(track, 1) >= 0 ? track_get_index(track, 1) : track_get_start(track);
    // Zero stays when no end is known: the last track, or one whose successor names another file.
    // Otherwise the end is the next track's INDEX 01, so the pause before that one sounds at the
    // end of this one.
    long end = 0;
    if (const Track* next = i < count ? cd_get_track(cd, i + 1) : nullptr) {
      const char* nextName = track_get_filename(next);
      if (nextName && std::string_view(nextName) == name) {
        end = track_get_index(next, 1) >= 0 ? track_get_index(next, 1) : track_get_start(next);
      }
    }
    // An end equal to the start is refused too, so a track with a known end has a length above
    // zero.
    if (start < 0 || (end != 0 && end <= start) || end < 0 || IndicesRunBackwards(track)) {
      out.skipped.push_back(TrackLabel(sheet, i) + ": its INDEX times overlap or run backwards");
      continue;
    }
    CueTrack t;
    t.number = i;
    t.file = ResolveFile(name, folder);
    if (const std::string fault = FileFault(t.file); !fault.empty()) {
      if (faultyFiles.insert(t.file).second) out.skipped.push_back(PrintableEntry(t.file) + ": " + fault);
      continue;
    }
    // Times are counted in frames: 03:20:15 is 200 * 75 + 15 = 15015 frames, or 200.2 seconds. An
    // end of zero stays zero.
    t.start = start / kFramesPerSecond;
    t.end = end / kFramesPerSecond;
    const Cdtext* text = track_get_cdtext(track);
    t.tags.title = TextField(text, PTI_TITLE);
    t.tags.artist = TextField(text, PTI_PERFORMER);
    if (t.tags.artist.empty()) t.tags.artist = discPerformer;
    t.tags.album = discTitle;
    out.tracks.push_back(std::move(t));
  }
}

}  // namespace

bool IsCueSheetName(std::string_view path) { return EndsWithCue(path); }

std::optional<CueTrackRef> ParseCueTrackRef(std::string_view path) {
  // The last '#' splits the path, so a sheet may have one in its name: "a#1.cue#7" is track 7 of
  // "a#1.cue".
  const size_t hash = path.rfind('#');
  if (hash == std::string_view::npos || !EndsWithCue(path.substr(0, hash))) return std::nullopt;
  const std::string_view digits = path.substr(hash + 1);
  // Checked before stoi, which would accept a sign or leading blanks and throw on no digits or on
  // overflow. "07" is read as 7, though CueTrackPath writes it without the zero.
  if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  const int track = std::stoi(std::string(digits));
  if (track < 1 || track > kMaxTracks) return std::nullopt;
  return CueTrackRef{std::string(path.substr(0, hash)), track};
}

std::string CueTrackPath(std::string_view sheet, int track) { return std::string(sheet) + "#" + std::to_string(track); }

bool IsCueTrackPath(std::string_view path) { return ParseCueTrackRef(path).has_value(); }

AlbumCue ParseAlbumCue(std::string_view bytes, const std::string& sheet) {
  AlbumCue out;
  // A UTF-8 byte order mark would stick to the first word and keep it from being recognised as
  // FILE or TRACK.
  std::string text(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
  const Screen screen = ScreenSheet(text);
  out.discImage = screen.discImage;
  // A disc image is never parsed for tracks, and its message wins when there is a refusal as well.
  if (!screen.refusal.empty() || screen.discImage) {
    out.skipped.push_back(PrintableEntry(sheet) + ": " +
                          (screen.discImage ? "a CD image (set it as the CD drive to play it)" : screen.refusal));
    return out;
  }
  const CdPtr cd = ParseWithLibcue(text);
  if (!cd) {
    out.skipped.push_back(PrintableEntry(sheet) + ": not a cue sheet that can be read");
    return out;
  }
  CollectTracks(cd.get(), sheet, out);
  return out;
}

AlbumCue ReadAlbumCue(const std::string& sheet) {
  std::string bytes;
  // A failed read gives a result with no tracks and one reason, the same shape as a refused sheet.
  if (const int error = files::ReadRegularFile(sheet, kCueSheetMaxBytes, bytes); error != 0) {
    AlbumCue out;
    out.skipped.push_back(PrintableEntry(sheet) + ": " + files::ReadErrorText(error));
    return out;
  }
  return ParseAlbumCue(bytes, sheet);
}

ListEntries CueSheetEntries(const std::string& sheet, std::string_view bytes) {
  ListEntries out;
  std::error_code ec;
  // Entries carry the absolute path so that they still resolve after the working folder changes:
  // from /home/u, "../m/a.cue" gives "/home/m/a.cue#1" for its first track.
  std::string absolute = std::filesystem::absolute(std::filesystem::path(sheet), ec).lexically_normal().string();
  if (ec) absolute = sheet;
  if (bytes.size() > kCueSheetMaxBytes) {
    out.skipped.push_back(PrintableEntry(sheet) + ": too large for a cue sheet");
    return out;
  }
  AlbumCue cue = ParseAlbumCue(bytes, absolute);
  out.skipped = std::move(cue.skipped);
  for (const CueTrack& track : cue.tracks) out.paths.push_back(CueTrackPath(absolute, track.number));
  return out;
}

std::optional<CueTrack> ResolveCueTrack(std::string_view path, std::string* why) {
  const std::optional<CueTrackRef> ref = ParseCueTrackRef(path);
  if (!ref) return std::nullopt;
  // The sheet is read and parsed anew on each call, so edits to it take effect, and a track that
  // has since become faulty is no longer found.
  AlbumCue cue = ReadAlbumCue(ref->sheet);
  for (CueTrack& track : cue.tracks) {
    if (track.number == ref->track) return std::move(track);
  }
  // Written only when the path is a valid track reference; for another kind of path the caller's
  // string stays untouched.
  if (why) *why = cue.skipped.empty() ? PrintableEntry(path) + ": no such track" : cue.skipped.front();
  return std::nullopt;
}

std::string CueTrackName(const CueTrack& track) {
  const std::string tagged = TagName(track.tags);
  // Without tags the number is added, as tracks cut from one file would otherwise share a name.
  return tagged.empty() ? DisplayName(track.file) + " #" + std::to_string(track.number) : tagged;
}

}  // namespace quimbo

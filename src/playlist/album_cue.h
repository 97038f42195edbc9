// Album cue sheets: a .cue whose FILE lines name audio files (one or several) gives one item per
// audio TRACK, each a range of its file, from its INDEX 01 to the next track's INDEX 01 in the
// same file (or to the file's end). A cue whose FILE is BINARY or MOTOROLA is a disc image: the
// CD device reads those (platform/cdrom), never this.
//
// Lists store such an item as the cue sheet's path, '#' and the track's number in the sheet
// ("/music/album.cue#3"), so a saved list reopens it from the sheet, names and all.
//
// The sheet is outside input: it is read by the bounded reader, screened (binary bytes, more
// than 99 tracks) and only then parsed by libcue, from memory. Each fault gives one line in
// `skipped` and the tracks that could be read.
//
// Threading: any thread (libcue's parser keeps global state, so parses take turns).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/list_formats.h"
#include "playlist/playlist.h"

namespace quimbo {

// Cue sheets larger than this are refused (a sheet of 99 tracks with long titles is a few KiB).
inline constexpr size_t kCueSheetMaxBytes = 1 << 20;

// A name ending in ".cue" (any case): loads, drops and the command line read it as a list.
bool IsCueSheetName(std::string_view path);

// A track of a sheet as lists store it.
struct CueTrackRef {
  std::string sheet;  // the cue sheet's path
  int track = 0;      // 1-based, in the sheet's order
};
// "SHEET#N" for a name whose sheet part ends in ".cue" and N is 1..99; nullopt otherwise.
std::optional<CueTrackRef> ParseCueTrackRef(std::string_view path);
std::string CueTrackPath(std::string_view sheet, int track);
bool IsCueTrackPath(std::string_view path);

struct CueTrack {
  int number = 0;      // 1-based, in the sheet's order
  std::string file;    // the audio file, resolved against the sheet's folder
  double start = 0;    // seconds into the file (INDEX 01)
  double end = 0;      // seconds into the file; 0: the file's end
  ItemTags tags;       // TITLE, PERFORMER (the disc's when the track names none), the disc's TITLE
};

struct AlbumCue {
  bool discImage = false;  // a FILE is BINARY or MOTOROLA: a CD image, not an album's files
  std::vector<CueTrack> tracks;
  std::vector<std::string> skipped;  // "NAME: why", one line per fault
};

// The tracks of a sheet's bytes; `sheet` is its path (for names and relative FILEs). Files that
// are missing, folders, FIFOs or devices give a line, not tracks.
AlbumCue ParseAlbumCue(std::string_view bytes, const std::string& sheet);
// Reads the sheet through the bounded reader, then ParseAlbumCue.
AlbumCue ReadAlbumCue(const std::string& sheet);

// A sheet loaded as a list: one entry per track ("SHEET#N", SHEET made absolute), and a line
// for each fault (a sheet larger than kCueSheetMaxBytes is refused whole).
ListEntries CueSheetEntries(const std::string& sheet, std::string_view bytes);

// The track a stored name stands for, read afresh from its sheet; nullopt (and a line in
// `why`, when given) when the sheet or the track cannot be read.
std::optional<CueTrack> ResolveCueTrack(std::string_view path, std::string* why = nullptr);

// The name the face shows for a track: "PERFORMER – TITLE" as tag names are composed, else the
// file's name and the track's number.
std::string CueTrackName(const CueTrack& track);

}  // namespace quimbo

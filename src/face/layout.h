// The fixed geometry of the face and of the skin atlas: the band map, the button table, the hot
// zones and the panel regions. One table for everyone: the face, the painters, the atlas
// generator in tools/ and the tests all read these, so artwork and code cannot drift apart.
// Plain constants, no widget code.
#pragma once

#include <array>
#include <cstdint>

namespace quimbo {

// A rectangle given by origin and size, in face or atlas pixels.
struct FaceRectXYWH {
  int x, y, w, h;
  constexpr bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

constexpr int kAtlasWidth = 300;
constexpr int kAtlasHeight = 520;
constexpr int kFaceWidth = 300;
constexpr int kFaceHeight = 250;
constexpr FaceRectXYWH FaceRect{0, 0, kFaceWidth, kFaceHeight};

// Command identifiers of the face buttons and the skin menu.
enum CommandId : uint32_t {
  ID_BTN_POWER = 1000,
  ID_BTN_MINIMIZE = 1001,
  ID_BTN_PLAY = 1002,
  ID_BTN_PAUSE = 1003,
  ID_BTN_STOP = 1004,
  ID_BTN_REPEAT = 1005,
  ID_BTN_MUTE = 1006,
  ID_BTN_VOICE = 1007,
  ID_BTN_ENVIRONMENT = 1008,
  ID_BTN_PREV = 1009,
  ID_BTN_NEXT = 1010,
  ID_BTN_FORWARD = 1011,
  ID_BTN_BACKWARD = 1012,
  ID_BTN_OPEN = 1013,
  ID_BTN_PL_ADD = 1014,
  ID_BTN_PL_REMOVE = 1015,
  ID_BTN_PL_CLEAR = 1016,
  ID_BTN_PL_LOAD = 1017,
  ID_BTN_PL_SAVE = 1018,
  ID_BTN_INPUT_SOURCE = 1019,
  ID_BTN_REC_SAVE = 1020,
  ID_BTN_REC_CREATE = 1021,
  ID_BTN_RECORD = 1022,
  ID_BTN_REC_STOP = 1023,
  ID_BTN_REC_PLAY = 1024,
  ID_BTN_SKIN = 1025,
  ID_SKIN_BASE = 32771,
  ID_SKIN_FILE_FIRST = 64000,
};

// One face button: its rectangle on the face (the unpressed image is the same rectangle of the
// face band) and the top-left corner of its pressed image in the sprite bands.
struct ButtonRow {
  int32_t id, x, y, w, h, atlasX, atlasY;
};

constexpr int kButtonCount = 26;

// Row i holds id 1000 + i.
constexpr std::array<ButtonRow, kButtonCount> ButtonLayout{{
    {1000, 260, 0, 30, 10, 30, 290},    // Power
    {1001, 230, 0, 30, 10, 0, 290},     // Minimize
    {1002, 204, 70, 25, 20, 80, 270},   // Play
    {1003, 232, 70, 25, 20, 105, 270},  // Pause
    {1004, 263, 70, 25, 20, 130, 270},  // Stop
    {1005, 170, 10, 20, 20, 0, 250},    // Toggle repeat mode
    {1006, 170, 40, 20, 20, 20, 250},   // Mute
    {1007, 170, 70, 20, 20, 40, 250},   // Voice suppression
    {1008, 170, 100, 20, 20, 60, 250},  // Toggle environment
    {1009, 204, 95, 20, 20, 100, 250},  // Previous track
    {1010, 264, 95, 20, 20, 140, 250},  // Next track
    {1011, 244, 95, 20, 20, 80, 250},   // Forward
    {1012, 224, 95, 20, 20, 120, 250},  // Backward
    {1013, 200, 35, 25, 25, 160, 270},  // Open media file
    {1014, 10, 230, 20, 20, 160, 250},  // Add file to playlist
    {1015, 40, 230, 20, 20, 180, 250},  // Remove file from playlist
    {1016, 70, 230, 20, 20, 200, 250},  // Clear playlist
    {1017, 100, 230, 20, 20, 220, 250}, // Load playlist file
    {1018, 130, 230, 20, 20, 240, 250}, // Save playlist to file
    {1019, 170, 160, 30, 30, 210, 270}, // Select input source
    {1020, 170, 190, 30, 30, 240, 270}, // Save recorded data to file
    {1021, 170, 220, 30, 30, 270, 270}, // Create file for recording
    {1022, 210, 230, 20, 20, 260, 250}, // Record
    {1023, 240, 230, 20, 20, 280, 250}, // Stop recording
    {1024, 270, 230, 20, 20, 0, 270},   // Playback recorded data
    {1025, 200, 10, 25, 25, 185, 270},  // Change skin
}};

// A pointer rectangle, left and top inclusive, right and bottom exclusive.
struct HotZone {
  int32_t left, top, right, bottom;
  constexpr bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

constexpr int kHotZoneCount = 5;
enum HotZoneIndex { kZoneSeek = 0, kZoneVolume = 1, kZoneKey = 2, kZoneScrollbar = 3, kZonePlaylistRows = 4 };

// In hit-test order.
constexpr std::array<HotZone, kHotZoneCount> kHotZones{{
    {10, 132, 290, 149},   // seek bar
    {150, 10, 160, 60},    // volume slider track
    {150, 70, 160, 120},   // key slider track
    {150, 160, 160, 230},  // playlist scrollbar track
    {10, 160, 140, 230},   // playlist rows
}};

// Sprite bands below the face.
namespace sprite {
constexpr int kThumbSize = 10;
constexpr FaceRectXYWH VolumeThumb{20, 270, 10, 10};
constexpr FaceRectXYWH KeyThumb{30, 270, 10, 10};
constexpr FaceRectXYWH ScrollThumb{40, 270, 10, 10};
constexpr FaceRectXYWH VolumeThumbHeld{20, 280, 10, 10};
constexpr FaceRectXYWH KeyThumbHeld{30, 280, 10, 10};
constexpr FaceRectXYWH ScrollThumbHeld{40, 280, 10, 10};

constexpr int kDigitW = 15, kDigitH = 20;
constexpr FaceRectXYWH TimeDigit(int d) { return {15 * d, 300, kDigitW, kDigitH}; }
constexpr FaceRectXYWH RecorderDigit(int d) { return {150 + 15 * d, 300, kDigitW, kDigitH}; }

constexpr int kNoteFrames = 14;
constexpr FaceRectXYWH SeekNote(int f) { return {20 * f, 320, 20, 17}; }
constexpr FaceRectXYWH SeekNoteHeld(int f) { return {20 * f, 340, 20, 17}; }

constexpr FaceRectXYWH RepeatLabel(int n) { return {40 * (n - 1), 400, 40, 10}; }  // n = 1..3
constexpr FaceRectXYWH MuteLabel{120, 400, 40, 10};
constexpr FaceRectXYWH VoiceOnLabel{160, 400, 30, 10};
constexpr FaceRectXYWH VoiceOffLabel{190, 400, 30, 10};
constexpr FaceRectXYWH KeyLabel(int k) { return {30 * (k + 4), 410, 30, 10}; }  // k = -4..4
constexpr FaceRectXYWH EnvironmentLabel(int e) { return {70 * e, 420, 70, 10}; }  // e = 0..3

// Rows 430 on, which atlases drawn for the older band map leave empty: what the face shows of the
// player and the recorder beyond the status labels. A painter copies one of these only when the
// atlas really holds it (SpriteIsDrawn, skin_atlas.h).
constexpr FaceRectXYWH PlayingLabel{0, 430, 40, 10};
constexpr FaceRectXYWH PausedLabel{40, 430, 40, 10};
constexpr FaceRectXYWH RecorderLedLit{80, 430, 10, 10};
}  // namespace sprite

// Panel regions of the face that painters restore from the face band and draw over.
namespace region {
constexpr FaceRectXYWH DisplayStrip{20, 20, 110, 15};
constexpr std::array<FaceRectXYWH, 4> TimeDigits{{{20, 40, 15, 20}, {35, 40, 15, 20}, {60, 40, 15, 20}, {75, 40, 15, 20}}};
constexpr FaceRectXYWH RepeatIndicator{90, 40, 50, 10};
constexpr FaceRectXYWH MuteIndicator{90, 50, 40, 10};
constexpr FaceRectXYWH VoiceIndicator{100, 80, 40, 10};
constexpr FaceRectXYWH KeyIndicator{100, 90, 40, 10};
constexpr FaceRectXYWH EnvironmentIndicator{40, 100, 100, 10};
// The status panel's landing points: where each indicator's sprite is copied, and what a change
// erases first (the voice and key rows erase from x 110 only; mute, repeat and the environment
// erase their whole indicator).
constexpr FaceRectXYWH VoiceLabelAt{100, 80, 30, 10};
constexpr FaceRectXYWH VoiceErase{110, 80, 30, 10};
constexpr FaceRectXYWH KeyLabelAt{100, 90, 30, 10};
constexpr FaceRectXYWH KeyErase{110, 90, 30, 10};
constexpr FaceRectXYWH EnvironmentLabelAt{60, 100, 70, 10};
constexpr FaceRectXYWH MuteLabelAt{90, 50, 40, 10};
constexpr FaceRectXYWH RepeatLabelAt{90, 40, 40, 10};
// "N/A" in the voice, key and environment rows without a mixer: right edge and tops.
constexpr int kStatusTextRight = 130;
constexpr std::array<int, 3> kStatusTextTops{80, 90, 100};
constexpr FaceRectXYWH MediaPicture{11, 10, 130, 111};
constexpr FaceRectXYWH SeekBar{10, 132, 280, 17};
constexpr FaceRectXYWH VolumeTrack{150, 10, 10, 50};
constexpr FaceRectXYWH KeyTrack{150, 70, 10, 50};
constexpr FaceRectXYWH PlaylistArea{10, 160, 130, 70};
constexpr FaceRectXYWH PlaylistRows{10, 165, 130, 60};
constexpr FaceRectXYWH ScrollbarTrack{150, 160, 10, 70};
constexpr std::array<FaceRectXYWH, 4> RecorderDigits{{{210, 180, 15, 20}, {225, 180, 15, 20}, {260, 180, 15, 20}, {275, 180, 15, 20}}};
constexpr FaceRectXYWH RecorderFormat{210, 210, 85, 10};
// Where the face tells playing from paused (the time display draws it), and the recorder's LED.
constexpr FaceRectXYWH PlayStateIndicator{90, 62, 40, 10};
constexpr FaceRectXYWH RecorderLed{205, 162, 10, 10};
}  // namespace region

// Tooltip string ids: row i of ButtonLayout uses 61204 + i; the four zones use these.
constexpr int kTooltipFirst = 61204;
constexpr int kTooltipVolumeZone = 61230;
constexpr int kTooltipKeyZone = 61231;
constexpr int kTooltipScrollbarZone = 61232;
constexpr int kTooltipSeekZone = 61233;

// Resource ids of the program's own module and of language bundles.
constexpr int kBitmapAtlas = 132;
constexpr int kStringTitle = 128;
constexpr int kMenuSkin = 145;
constexpr int kDialogRecording = 140;

}  // namespace quimbo

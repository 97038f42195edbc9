// What every MCI-style device shares: device ids, the command flags and status items the
// program uses (with their classic values), the notification codes, and the poster through which
// a device reports the end of a command.
//
// Threading: plain values. A poster may be called from any thread; it must hand the
// notification on to the program's UI thread and return at once.
#pragma once

#include <cstdint>
#include <functional>

namespace quimbo::mci {

// 0 is no device; each open gives a new id.
using MCIDEVICEID = uint32_t;
// 0 is success.
using MCIERROR = uint32_t;

// Command flags.
constexpr uint32_t MCI_NOTIFY = 0x1;
constexpr uint32_t MCI_WAIT = 0x2;
constexpr uint32_t MCI_FROM = 0x4;
constexpr uint32_t MCI_TO = 0x8;
constexpr uint32_t MCI_TRACK = 0x10;
constexpr uint32_t MCI_STATUS_ITEM = 0x100;
constexpr uint32_t MCI_SET_TIME_FORMAT = 0x400;
constexpr uint32_t MCI_OPEN_TYPE = 0x2000;

// Time formats.
constexpr uint32_t MCI_FORMAT_MILLISECONDS = 0;
constexpr uint32_t MCI_FORMAT_MSF = 2;
constexpr uint32_t MCI_FORMAT_TMSF = 10;

// Status items.
constexpr uint32_t MCI_STATUS_LENGTH = 1;
constexpr uint32_t MCI_STATUS_POSITION = 2;
constexpr uint32_t MCI_STATUS_NUMBER_OF_TRACKS = 3;
constexpr uint32_t MCI_STATUS_MODE = 4;
constexpr uint32_t MCI_STATUS_MEDIA_PRESENT = 5;

// Modes.
constexpr uint32_t MCI_MODE_NOT_READY = 524;
constexpr uint32_t MCI_MODE_STOP = 525;
constexpr uint32_t MCI_MODE_PLAY = 526;
constexpr uint32_t MCI_MODE_RECORD = 527;
constexpr uint32_t MCI_MODE_SEEK = 528;
constexpr uint32_t MCI_MODE_PAUSE = 529;
constexpr uint32_t MCI_MODE_OPEN = 530;

// Notification codes.
constexpr uint32_t MCI_NOTIFY_SUCCESSFUL = 0x1;
constexpr uint32_t MCI_NOTIFY_SUPERSEDED = 0x2;
constexpr uint32_t MCI_NOTIFY_ABORTED = 0x4;
constexpr uint32_t MCI_NOTIFY_FAILURE = 0x8;

// Errors.
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = 259;
constexpr MCIERROR MCIERR_HARDWARE = 262;
constexpr MCIERROR MCIERR_DEVICE_NOT_READY = 276;
constexpr MCIERROR MCIERR_OUTOFRANGE = 282;
constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = 293;

// The end of a command given MCI_NOTIFY. `serial` numbers the command that asked for it, so a
// receiver can tell an old command's report from the newest one's.
struct MciNotification {
  MCIDEVICEID device = 0;
  uint32_t code = 0;
  uint64_t serial = 0;
};
using MciPoster = std::function<void(const MciNotification&)>;

// Packed positions: TMSF (track, minutes, seconds, frames from the byte up) and MSF.
constexpr uint32_t MakeTmsf(uint32_t t, uint32_t m, uint32_t s, uint32_t f) {
  return (t & 0xFF) | (m & 0xFF) << 8 | (s & 0xFF) << 16 | (f & 0xFF) << 24;
}
constexpr uint32_t MakeMsf(uint32_t m, uint32_t s, uint32_t f) { return (m & 0xFF) | (s & 0xFF) << 8 | (f & 0xFF) << 16; }
constexpr uint32_t TmsfTrack(uint32_t v) { return v & 0xFF; }
constexpr uint32_t TmsfMinute(uint32_t v) { return v >> 8 & 0xFF; }
constexpr uint32_t TmsfSecond(uint32_t v) { return v >> 16 & 0xFF; }
constexpr uint32_t TmsfFrame(uint32_t v) { return v >> 24 & 0xFF; }
constexpr uint32_t MsfMinute(uint32_t v) { return v & 0xFF; }
constexpr uint32_t MsfSecond(uint32_t v) { return v >> 8 & 0xFF; }
constexpr uint32_t MsfFrame(uint32_t v) { return v >> 16 & 0xFF; }

}  // namespace quimbo::mci

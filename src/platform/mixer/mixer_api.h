// The mixer interface: devices, their destination and source lines, the controls of a line and
// their values, as the old desktop platform's mixer calls had them. A device is a MixerDriver;
// MixerApi numbers the drivers it is given and hands out handles of open devices.
//
// Values follow the platform's rule: a control is read or written as an array of 32-bit values,
// one per channel, or one per channel and list item for a list control (cMultipleItems > 0).
//
// Threading: a MixerApi and its drivers are used from one thread (the UI thread). A driver's change
// callback is called on the thread that made the change, or on the UI thread for the card's driver.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quimbo::mixer {

using MMRESULT = uint32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

using HMIXER = uint32_t;  // 0: none
constexpr uint32_t kNoLine = 0xFFFFFFFF;

// Flags of the calls; the handle form is the only one there is here, so it may be given or not.
constexpr uint32_t MIXER_OBJECTF_HMIXER = 0x80000000;
constexpr uint32_t MIXER_GETLINEINFOF_DESTINATION = 0x0;
constexpr uint32_t MIXER_GETLINEINFOF_SOURCE = 0x1;
constexpr uint32_t MIXER_GETLINEINFOF_LINEID = 0x2;
constexpr uint32_t MIXER_GETLINEINFOF_COMPONENTTYPE = 0x3;
constexpr uint32_t MIXER_GETLINEINFOF_QUERYMASK = 0xF;
constexpr uint32_t MIXER_GETLINECONTROLSF_ALL = 0x0;
constexpr uint32_t MIXER_GETCONTROLDETAILSF_VALUE = 0x0;
constexpr uint32_t MIXER_GETCONTROLDETAILSF_LISTTEXT = 0x1;
constexpr uint32_t MIXER_SETCONTROLDETAILSF_VALUE = 0x0;
constexpr uint32_t CALLBACK_WINDOW = 0x10000;

// Change messages a device sends to the callback given at open.
constexpr uint32_t MM_MIXM_LINE_CHANGE = 0x3D0;
constexpr uint32_t MM_MIXM_CONTROL_CHANGE = 0x3D1;

// Component types of lines.
constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_UNDEFINED = 0x0;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x4;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 0x7;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_DIGITAL = 0x1001;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009;

// Control types.
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_ONOFF = 0x20010001;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_FADER = 0x50030000;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;

struct MIXERCAPS {
  std::string szPname;
  uint32_t cDestinations = 0;
};

struct MIXERLINE {
  uint32_t dwDestination = 0;
  uint32_t dwSource = 0;
  uint32_t dwLineID = kNoLine;
  uint32_t dwComponentType = 0;
  uint32_t cChannels = 0;
  uint32_t cConnections = 0;
  uint32_t cControls = 0;
  std::string szName;
};

struct MIXERCONTROL {
  uint32_t dwControlID = 0;
  uint32_t dwControlType = 0;
  uint32_t cMultipleItems = 0;
  struct {
    uint32_t dwMinimum = 0;
    uint32_t dwMaximum = 0;
  } Bounds;
  std::string szName;
};

// Which control, and the shape of its value array: cChannels × max(1, cMultipleItems) values.
struct MIXERCONTROLDETAILS {
  uint32_t dwControlID = 0;
  uint32_t cChannels = 1;
  uint32_t cMultipleItems = 0;
};

// One mixer device. Lines and controls are described by the driver; ids are its own.
class MixerDriver {
 public:
  using ChangeCallback = std::function<void(uint32_t message, uint32_t id)>;
  virtual ~MixerDriver() = default;
  virtual MIXERCAPS Caps() const = 0;
  virtual bool Open(ChangeCallback callback) = 0;
  virtual void Close() = 0;
  // The line asked for by `query` (MIXER_GETLINEINFOF_*): `line`'s dwDestination, dwSource,
  // dwLineID or dwComponentType says which; the answer overwrites `line`.
  virtual MMRESULT LineInfo(uint32_t query, MIXERLINE& line) const = 0;
  virtual MMRESULT LineControls(uint32_t lineId, std::vector<MIXERCONTROL>& controls) const = 0;
  // `values` has cChannels × max(1, cMultipleItems) entries.
  virtual MMRESULT GetValues(const MIXERCONTROLDETAILS& details, uint32_t* values) const = 0;
  virtual MMRESULT SetValues(const MIXERCONTROLDETAILS& details, const uint32_t* values) = 0;
  // The item names of a list control.
  virtual MMRESULT ListTexts(const MIXERCONTROLDETAILS& details, std::vector<std::string>& names) const = 0;
};

// The mixer calls over a set of devices. Results are MMRESULT codes, as the callers expect.
class MixerApi {
 public:
  MixerApi() = default;
  explicit MixerApi(std::vector<std::unique_ptr<MixerDriver>> devices);
  MixerApi(const MixerApi&) = delete;
  MixerApi& operator=(const MixerApi&) = delete;

  uint32_t GetNumDevs();
  MMRESULT GetDevCaps(uint32_t device, MIXERCAPS& caps);
  // `callback` receives the device's change messages (CALLBACK_WINDOW: the view's window).
  MMRESULT Open(HMIXER& handle, uint32_t device, MixerDriver::ChangeCallback callback, uint32_t instance,
                uint32_t flags);
  MMRESULT Close(HMIXER handle);
  MMRESULT GetLineInfo(HMIXER handle, MIXERLINE& line, uint32_t flags);
  // Up to `count` controls of the line, in the driver's order (MIXER_GETLINECONTROLSF_ALL).
  MMRESULT GetLineControls(HMIXER handle, uint32_t lineId, uint32_t count, std::vector<MIXERCONTROL>& controls,
                           uint32_t flags);
  // MIXER_GETCONTROLDETAILSF_VALUE: `values` is resized to the details' shape and filled.
  MMRESULT GetControlDetails(HMIXER handle, const MIXERCONTROLDETAILS& details, std::vector<uint32_t>& values,
                             uint32_t flags);
  // MIXER_GETCONTROLDETAILSF_LISTTEXT: the item names, up to cMultipleItems of them.
  MMRESULT GetControlListText(HMIXER handle, const MIXERCONTROLDETAILS& details, std::vector<std::string>& names,
                              uint32_t flags);
  MMRESULT SetControlDetails(HMIXER handle, const MIXERCONTROLDETAILS& details, const std::vector<uint32_t>& values,
                             uint32_t flags);

  // Every call made so far, for tests of who calls what.
  int Calls() const { return calls_; }

 private:
  MixerDriver* Opened(HMIXER handle);

  std::vector<std::unique_ptr<MixerDriver>> devices_;
  std::vector<HMIXER> handles_;  // per device, 0 when closed
  HMIXER nextHandle_ = 1;
  int calls_ = 0;
};

// How many values a details record stands for.
inline size_t ValueCount(const MIXERCONTROLDETAILS& d) {
  return static_cast<size_t>(d.cChannels == 0 ? 1 : d.cChannels) * (d.cMultipleItems == 0 ? 1 : d.cMultipleItems);
}

}  // namespace quimbo::mixer

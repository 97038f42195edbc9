// Threading: see card_mixer_driver.h.
#include "platform/mixer/card_mixer_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "platform/mixer/card_mixer_entry.h"

namespace quimbo::mixer {

namespace {

using namespace card_ids;

// Destinations carry 0xFFFF in the high half, which keeps their ids apart from the sources':
// destination 2 is 0xFFFF0002, source 1 of destination 0 is 0x00010000.
constexpr uint32_t DestinationId(uint32_t d) { return 0xFFFF0000u | d; }
constexpr uint32_t SourceId(uint32_t d, uint32_t s) { return (s << 16) | d; }

MIXERCONTROL Control(uint32_t id, uint32_t type, const char* name, uint32_t items = 0, uint32_t max = 1) {
  MIXERCONTROL c;
  c.dwControlID = id;
  c.dwControlType = type;
  c.cMultipleItems = items;
  c.Bounds.dwMinimum = 0;
  c.Bounds.dwMaximum = max;
  c.szName = name;
  return c;
}

struct Line {
  MIXERLINE line;
  bool isSource;
  std::vector<MIXERCONTROL> controls;
};

// A destination ignores s and gets source number 0. The control count is taken from the list here,
// so it must be read before the list is moved into the line.
Line Make(bool source, uint32_t d, uint32_t s, uint32_t type, uint32_t connections, const char* name,
          std::vector<MIXERCONTROL> controls) {
  Line l;
  l.isSource = source;
  l.line.dwDestination = d;
  l.line.dwSource = source ? s : 0;
  l.line.dwLineID = source ? SourceId(d, s) : DestinationId(d);
  l.line.dwComponentType = type;
  l.line.cChannels = 2;
  l.line.cConnections = connections;
  l.line.cControls = static_cast<uint32_t>(controls.size());
  l.line.szName = name;
  l.controls = std::move(controls);
  return l;
}

// Built once, on the first call, and shared by every driver. The connection counts are written by
// hand and must equal the number of source lines given for that destination. The order matters
// too: a query by component type returns the first match, so DST_UNDEFINED finds "Environment" and
// not "Voice".
const std::vector<Line>& Topology() {
  static const std::vector<Line> lines = [] {
    const uint32_t undefinedSrc = MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
    return std::vector<Line>{
        Make(false, 0, 0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, "Playback", {}),
        Make(true, 0, 0, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, "Wave", {}),
        Make(true, 0, 1, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 0, "CD Audio",
             {Control(kCdVolume, MIXERCONTROL_CONTROLTYPE_VOLUME, "CD Volume", 0, 0xFFFF),
              Control(kCdMute, MIXERCONTROL_CONTROLTYPE_MUTE, "CD Mute")}),
        Make(false, 1, 0, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 1, "Recording", {}),
        Make(true, 1, 0, MIXERLINE_COMPONENTTYPE_SRC_LINE, 0, "Line In", {}),
        Make(false, 2, 0, MIXERLINE_COMPONENTTYPE_DST_UNDEFINED, 3, "Environment",
             {Control(kRoom, MIXERCONTROL_CONTROLTYPE_MUX, "Room", 3),
              Control(kBypass, MIXERCONTROL_CONTROLTYPE_MUTE, "Bypass"),
              Control(kReverbLevel, MIXERCONTROL_CONTROLTYPE_FADER, "Reverb Level", 0, 0xFFFF),
              Control(kReverbDecay, MIXERCONTROL_CONTROLTYPE_FADER, "Reverb Decay", 0, 0xFFFF)}),
        Make(true, 2, 0, undefinedSrc, 0, "Hall", {}),
        Make(true, 2, 1, undefinedSrc, 0, "Pub", {}),
        Make(true, 2, 2, undefinedSrc, 0, "Stadium", {}),
        Make(false, 3, 0, MIXERLINE_COMPONENTTYPE_DST_UNDEFINED, 1, "Voice",
             {Control(kVoicePath, MIXERCONTROL_CONTROLTYPE_MUTE, "Voice Path"),
              Control(kVoiceSuppression, MIXERCONTROL_CONTROLTYPE_ONOFF, "Voice Suppression")}),
        Make(true, 3, 0, undefinedSrc, 0, "Key", {Control(kKey, MIXERCONTROL_CONTROLTYPE_FADER, "Key", 0, 0xFFFF)}),
    };
  }();
  return lines;
}

// In the order of the Room control's items; item k is stored in the controls as room k + 1.
constexpr std::array<const char*, 3> kRoomNames{"hall", "pub", "stadium"};

// Open drivers, by the controls they share, for the change messages.
struct Listeners {
  std::mutex mu;  // guards list
  // The callback pointer points into the driver itself and also identifies its entry, so an entry
  // must be gone before its driver is.
  std::vector<std::pair<const card::CardControls*, MixerDriver::ChangeCallback*>> list;
};
Listeners& AllListeners() {
  static Listeners l;
  return l;
}

uint32_t Clamp16(uint32_t v) { return std::min<uint32_t>(v, 0xFFFF); }

// Control values live in the shared controls and not in the driver, so drivers over the same
// controls read each other's writes. The driver itself holds only its callback and whether it is
// registered.
class CardMixerDriver final : public MixerDriver {
 public:
  explicit CardMixerDriver(card::CardControls& controls) : c_(controls) {}
  ~CardMixerDriver() override { Close(); }

  // The 4 is the number of destinations in Topology and must change with it.
  MIXERCAPS Caps() const override { return {"Quimbo software card", 4}; }

  bool Open(ChangeCallback callback) override {
    // Opening again replaces the old registration instead of adding a second one. Close takes the
    // same mutex, so it has to run before the lock below.
    Close();
    std::lock_guard<std::mutex> lock(AllListeners().mu);
    callback_ = std::move(callback);
    AllListeners().list.emplace_back(&c_, &callback_);
    open_ = true;
    return true;
  }

  void Close() override {
    if (!open_) return;
    {
      std::lock_guard<std::mutex> lock(AllListeners().mu);
      auto& list = AllListeners().list;
      list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.second == &callback_; }),
                 list.end());
      // Cleared under the lock because Notify may be copying callbacks on another thread.
      callback_ = nullptr;
    }
    open_ = false;
  }

  // The line passed in holds the key of the query, in the fields that query looks at, and is
  // overwritten whole by the match. On failure it stays as it was.
  MMRESULT LineInfo(uint32_t query, MIXERLINE& line) const override {
    for (const Line& l : Topology()) {
      bool match = false;
      switch (query) {
        case MIXER_GETLINEINFOF_DESTINATION:
          match = !l.isSource && l.line.dwDestination == line.dwDestination;
          break;
        case MIXER_GETLINEINFOF_SOURCE:
          match = l.isSource && l.line.dwDestination == line.dwDestination && l.line.dwSource == line.dwSource;
          break;
        case MIXER_GETLINEINFOF_LINEID:
          match = l.line.dwLineID == line.dwLineID;
          break;
        case MIXER_GETLINEINFOF_COMPONENTTYPE:
          match = l.line.dwComponentType == line.dwComponentType;
          break;
        default:
          return MMSYSERR_INVALPARAM;
      }
      if (match) {
        line = l.line;
        return MMSYSERR_NOERROR;
      }
    }
    return MIXERR_INVALLINE;
  }

  MMRESULT LineControls(uint32_t lineId, std::vector<MIXERCONTROL>& controls) const override {
    for (const Line& l : Topology()) {
      if (l.line.dwLineID == lineId) {
        controls = l.controls;
        return MMSYSERR_NOERROR;
      }
    }
    return MIXERR_INVALLINE;
  }

  // The caller's array must hold ValueCount(d) values. Most controls repeat one value over all of
  // them; CD volume and room differ per place.
  MMRESULT GetValues(const MIXERCONTROLDETAILS& d, uint32_t* v) const override {
    const size_t n = ValueCount(d);
    const auto fill = [&](uint32_t value) { std::fill(v, v + n, value); };
    const auto load = [](const auto& a) { return static_cast<uint32_t>(a.load(std::memory_order_relaxed)); };
    switch (d.dwControlID) {
      case kCdVolume:
        v[0] = load(c_.cdVolumeLeft);
        // The left side goes to the first place and the right side to all others, so a caller
        // asking for one value gets the left.
        for (size_t i = 1; i < n; ++i) v[i] = load(c_.cdVolumeRight);
        return MMSYSERR_NOERROR;
      case kCdMute: fill(load(c_.cdMute)); return MMSYSERR_NOERROR;
      case kRoom: {
        // Per channel, one value per item: 1 on the room chosen.
        const uint32_t chosen = load(c_.room) - 1;
        // The stored room counts from 1: room 2 gives chosen 1 and, with three items, 0, 1, 0 for
        // each channel. Room 0 wraps to 0xFFFFFFFF, which no item number reaches, so all items
        // read 0. The minimum of 1 keeps the remainder below from dividing by zero.
        const uint32_t items = std::max<uint32_t>(1, d.cMultipleItems);
        for (size_t i = 0; i < n; ++i) v[i] = (i % items) == chosen ? 1 : 0;
        return MMSYSERR_NOERROR;
      }
      case kBypass: fill(load(c_.environmentBypass)); return MMSYSERR_NOERROR;
      case kReverbLevel: fill(load(c_.wetFader)); return MMSYSERR_NOERROR;
      case kReverbDecay: fill(load(c_.decayFader)); return MMSYSERR_NOERROR;
      // The control is a mute while the card stores whether the path is open, so the value is
      // turned round here and again in SetValues.
      case kVoicePath: fill(load(c_.voicePathOpen) ? 0 : 1); return MMSYSERR_NOERROR;
      case kVoiceSuppression: fill(load(c_.voiceSuppression)); return MMSYSERR_NOERROR;
      case kKey: fill(load(c_.keyFader)); return MMSYSERR_NOERROR;
      default: return MIXERR_INVALCONTROL;
    }
  }

  // Faders are clamped to 16 bits and stored twice: as the position, which GetValues returns, and
  // as the factor or step derived from it. The stores are relaxed, so another thread may see one
  // of the pair before the other. A known control is announced even when its value did not change;
  // an unknown one returns before Notify.
  MMRESULT SetValues(const MIXERCONTROLDETAILS& d, const uint32_t* v) override {
    const size_t n = ValueCount(d);
    const auto relaxed = std::memory_order_relaxed;
    switch (d.dwControlID) {
      case kCdVolume: {
        // A single value sets both sides.
        const uint32_t left = Clamp16(v[0]), right = Clamp16(n > 1 ? v[1] : v[0]);
        c_.cdVolumeLeft.store(left, relaxed);
        c_.cdVolumeRight.store(right, relaxed);
        c_.cdGainLeft.store(CdGainOfFader(left), relaxed);
        c_.cdGainRight.store(CdGainOfFader(right), relaxed);
        break;
      }
      case kCdMute: c_.cdMute.store(v[0] != 0, relaxed); break;
      case kRoom: {
        // A single choice: the first item set; none set leaves the room as it was.
        const uint32_t items = std::max<uint32_t>(1, d.cMultipleItems);
        // Reads the first channel's items only, and no more than the three rooms there are: 0, 1,
        // 1 chooses room 2.
        for (uint32_t k = 0; k < items && k < 3; ++k) {
          if (v[k] != 0) {
            c_.room.store(static_cast<int>(k) + 1, relaxed);
            break;
          }
        }
        break;
      }
      case kBypass: c_.environmentBypass.store(v[0] != 0, relaxed); break;
      case kReverbLevel: {
        const uint32_t f = Clamp16(v[0]);
        c_.wetFader.store(f, relaxed);
        // 0x8000 gives 1.0, 0x4000 gives 0.5, and 0xFFFF falls just short of 2.
        c_.wetScale.store(static_cast<float>(f) / 32768.0f, relaxed);
        break;
      }
      case kReverbDecay: {
        const uint32_t f = Clamp16(v[0]);
        c_.decayFader.store(f, relaxed);
        // The fader is an exponent from -1 to just under 1, so equal steps multiply the decay by
        // equal factors: 0xC000 gives 2 to the power 0.5, about 1.41.
        c_.decayScale.store(static_cast<float>(std::exp2((double(f) - 32768.0) / 32768.0)), relaxed);
        break;
      }
      case kVoicePath: c_.voicePathOpen.store(v[0] == 0, relaxed); break;
      case kVoiceSuppression: c_.voiceSuppression.store(v[0] != 0, relaxed); break;
      case kKey: {
        const uint32_t f = Clamp16(v[0]);
        c_.keyFader.store(f, relaxed);
        c_.keySemitones.store(KeyStepOfFader(f), relaxed);
        break;
      }
      default: return MIXERR_INVALCONTROL;
    }
    Notify(d.dwControlID);
    return MMSYSERR_NOERROR;
  }

  MMRESULT ListTexts(const MIXERCONTROLDETAILS& d, std::vector<std::string>& names) const override {
    if (d.dwControlID != kRoom) return MIXERR_INVALCONTROL;
    names.assign(kRoomNames.begin(), kRoomNames.end());
    return MMSYSERR_NOERROR;
  }

 private:
  // Callbacks are copied under the lock and called after it, so one may open, close or write a
  // driver without locking the mutex twice. The writer's own callback is called too. A driver
  // opened with an empty callback is passed over.
  void Notify(uint32_t controlId) {
    std::vector<ChangeCallback> callbacks;
    {
      std::lock_guard<std::mutex> lock(AllListeners().mu);
      for (const auto& [controls, cb] : AllListeners().list) {
        if (controls == &c_ && *cb) callbacks.push_back(*cb);
      }
    }
    for (const ChangeCallback& cb : callbacks) cb(MM_MIXM_CONTROL_CHANGE, controlId);
  }

  // Held by reference: the controls must outlive the driver.
  card::CardControls& c_;
  ChangeCallback callback_;
  bool open_ = false;
};

}  // namespace

// The bounds must stay in rising order, as the first one not below the value decides. 0x8000
// passes four bounds and stops at 0x8D8D, index 4, so the step is 0; 0x7171 is still -1, and
// 0xF1F2 is already +4.
int KeyStepOfFader(uint32_t value) {
  // Upper bound (inclusive) of the bands of steps -4 .. +3; above the last is +4.
  constexpr std::array<uint32_t, 8> kUpTo{0x0E0E, 0x2F2F, 0x5050, 0x7171, 0x8D8D, 0xAEAE, 0xD0D0, 0xF1F1};
  for (size_t i = 0; i < kUpTo.size(); ++i) {
    if (value <= kUpTo[i]) return static_cast<int>(i) - 4;
  }
  return 4;
}

// 0xFFFF gives 0 dB and a gain of 1.0, 0x8000 about -15 dB and 0.178, and 0 gives -30 dB and about
// 0.032. The lowest position is therefore not silence; that takes the mute switch.
float CdGainOfFader(uint32_t value) {
  const double db = -30.0 * (1.0 - double(Clamp16(value)) / 65535.0);
  return static_cast<float>(std::pow(10.0, db / 20.0));
}

std::unique_ptr<MixerDriver> MakeCardMixerDriver(card::CardControls& controls) {
  return std::make_unique<CardMixerDriver>(controls);
}

namespace {
std::unique_ptr<MixerDriver> CreateShared() { return MakeCardMixerDriver(card::CardControls::Shared()); }
card::CardControls& SharedControls() { return card::CardControls::Shared(); }
// The values follow the field order of CardMixerEntry. Both functions lead to the same shared
// controls, so a driver made here moves what the other function returns.
constexpr CardMixerEntry kEntry{kCardMixerAbiVersion, &CreateShared, &SharedControls};
}  // namespace

}  // namespace quimbo::mixer

// C linkage and default visibility let the loader find this function by its plain name, which must
// match kCardMixerEntrySymbol.
extern "C" __attribute__((visibility("default"))) const quimbo::mixer::CardMixerEntry* quimbo_card_mixer_entry() {
  return &quimbo::mixer::kEntry;
}

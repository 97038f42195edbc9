/*
 * Answers as a mixer driver from a topology held in memory. Line queries walk its list of lines,
 * while values and item names come from maps keyed by control id. A write replaces the stored
 * values, so later reads return them, and is also recorded and reported to the callback. Opens and
 * closes are counted.
 */
#include "platform/mixer/fake_mixer_driver.h"

#include <algorithm>

namespace quimbo::mixer {

// Only a count of 0 is filled in; another count stays, even if it differs from the list.
FakeMixerDriver::FakeMixerDriver(FakeTopology topology) : topology_(std::move(topology)) {
  for (FakeLine& l : topology_.lines) {
    if (l.line.cControls == 0) l.line.cControls = static_cast<uint32_t>(l.controls.size());
  }
}

MIXERCAPS FakeMixerDriver::Caps() const {
  MIXERCAPS caps;
  caps.szPname = topology_.name;
  // A negative number means that the destinations are counted; 0 or more is reported as it stands.
  caps.cDestinations = topology_.reportedDestinations >= 0
                           ? static_cast<uint32_t>(topology_.reportedDestinations)
                           : static_cast<uint32_t>(std::count_if(topology_.lines.begin(), topology_.lines.end(),
                                                                 [](const FakeLine& l) { return !l.isSource; }));
  return caps;
}

bool FakeMixerDriver::Open(ChangeCallback callback) {
  if (topology_.failOpen) return false;
  callback_ = std::move(callback);
  open_ = true;
  ++opens_;
  return true;
}

// Counts each call, whether or not the driver was open.
void FakeMixerDriver::Close() {
  open_ = false;
  callback_ = nullptr;
  ++closes_;
}

// Returns the first match, as a pointer into topology_.lines. An unknown query gives null, which
// LineInfo reports as an invalid line.
const FakeLine* FakeMixerDriver::Find(uint32_t query, const MIXERLINE& line) const {
  for (const FakeLine& l : topology_.lines) {
    switch (query) {
      case MIXER_GETLINEINFOF_DESTINATION:
        if (!l.isSource && l.line.dwDestination == line.dwDestination) return &l;
        break;
      case MIXER_GETLINEINFOF_SOURCE:
        if (l.isSource && l.line.dwDestination == line.dwDestination && l.line.dwSource == line.dwSource) return &l;
        break;
      case MIXER_GETLINEINFOF_LINEID:
        if (l.line.dwLineID == line.dwLineID) return &l;
        break;
      case MIXER_GETLINEINFOF_COMPONENTTYPE:
        if (l.line.dwComponentType == line.dwComponentType) return &l;
        break;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

MMRESULT FakeMixerDriver::LineInfo(uint32_t query, MIXERLINE& line) const {
  const FakeLine* l = Find(query, line);
  if (!l) return MIXERR_INVALLINE;
  line = l->line;
  return MMSYSERR_NOERROR;
}

MMRESULT FakeMixerDriver::LineControls(uint32_t lineId, std::vector<MIXERCONTROL>& controls) const {
  for (const FakeLine& l : topology_.lines) {
    if (l.line.dwLineID == lineId) {
      controls = l.controls;
      return MMSYSERR_NOERROR;
    }
  }
  return MIXERR_INVALLINE;
}

MMRESULT FakeMixerDriver::GetValues(const MIXERCONTROLDETAILS& details, uint32_t* values) const {
  const auto it = topology_.values.find(details.dwControlID);
  if (it == topology_.values.end()) return MIXERR_INVALCONTROL;
  // With one value stored and two asked for, only the first is written and the second keeps what
  // the caller had there.
  const size_t n = std::min(ValueCount(details), it->second.size());
  std::copy_n(it->second.begin(), n, values);
  return MMSYSERR_NOERROR;
}

// Takes any control id and any value, adding ids the topology did not have. The values are stored
// before the callback runs, so a read from inside it sees the new ones.
MMRESULT FakeMixerDriver::SetValues(const MIXERCONTROLDETAILS& details, const uint32_t* values) {
  std::vector<uint32_t> v(values, values + ValueCount(details));
  writes_.push_back({details, v});
  topology_.values[details.dwControlID] = std::move(v);
  if (callback_) callback_(MM_MIXM_CONTROL_CHANGE, details.dwControlID);
  return MMSYSERR_NOERROR;
}

MMRESULT FakeMixerDriver::ListTexts(const MIXERCONTROLDETAILS& details, std::vector<std::string>& names) const {
  const auto it = topology_.listTexts.find(details.dwControlID);
  if (it == topology_.listTexts.end()) return MIXERR_INVALCONTROL;
  names = it->second;
  return MMSYSERR_NOERROR;
}

}  // namespace quimbo::mixer

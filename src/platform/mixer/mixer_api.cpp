/*
 * Checks the device number, handle or array shape of a call and then passes it to the driver
 * behind it. A device is named by its index until Open gives it a handle; handles_ runs parallel
 * to devices_, and Opened finds the driver of a handle by searching it. The mixer calls add to
 * calls_ before any check, so refused ones are counted too.
 */
#include "platform/mixer/mixer_api.h"

namespace quimbo::mixer {

namespace {
// A details record asks for more values than any device has: refused rather than allocated.
constexpr size_t kMaxValues = 1024;
}  // namespace

// handles_ takes its size from devices_, which is already filled because it is declared first;
// every device starts closed.
MixerApi::MixerApi(std::vector<std::unique_ptr<MixerDriver>> devices)
    : devices_(std::move(devices)), handles_(devices_.size(), 0) {}

uint32_t MixerApi::GetNumDevs() {
  ++calls_;
  return static_cast<uint32_t>(devices_.size());
}

MMRESULT MixerApi::GetDevCaps(uint32_t device, MIXERCAPS& caps) {
  ++calls_;
  if (device >= devices_.size()) return MMSYSERR_BADDEVICEID;
  caps = devices_[device]->Caps();
  return MMSYSERR_NOERROR;
}

MMRESULT MixerApi::Open(HMIXER& handle, uint32_t device, MixerDriver::ChangeCallback callback, uint32_t,
                        uint32_t) {
  ++calls_;
  handle = 0;
  if (device >= devices_.size()) return MMSYSERR_BADDEVICEID;
  // A device that is already open gives its existing handle again: the driver is not called and
  // the callback passed here goes unused. One Close ends that handle for every holder.
  if (handles_[device] == 0) {
    if (!devices_[device]->Open(std::move(callback))) return MMSYSERR_BADDEVICEID;
    handles_[device] = nextHandle_++;
  }
  handle = handles_[device];
  return MMSYSERR_NOERROR;
}

MixerDriver* MixerApi::Opened(HMIXER handle) {
  // Closed devices hold 0 in handles_, so handle 0 would otherwise match the first of them.
  if (handle == 0) return nullptr;
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] == handle) return devices_[i].get();
  }
  return nullptr;
}

MMRESULT MixerApi::Close(HMIXER handle) {
  ++calls_;
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handle != 0 && handles_[i] == handle) {
      devices_[i]->Close();
      handles_[i] = 0;
      return MMSYSERR_NOERROR;
    }
  }
  return MMSYSERR_INVALHANDLE;
}

MMRESULT MixerApi::GetLineInfo(HMIXER handle, MIXERLINE& line, uint32_t flags) {
  ++calls_;
  MixerDriver* d = Opened(handle);
  if (!d) return MMSYSERR_INVALHANDLE;
  const uint32_t query = flags & MIXER_GETLINEINFOF_QUERYMASK;
  // The mask keeps the low four bits, so MIXER_OBJECTF_HMIXER drops out; 0 to 3 pass and 4 to 15
  // are refused.
  if (query > MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALPARAM;
  return d->LineInfo(query, line);
}

MMRESULT MixerApi::GetLineControls(HMIXER handle, uint32_t lineId, uint32_t count,
                                   std::vector<MIXERCONTROL>& controls, uint32_t) {
  ++calls_;
  MixerDriver* d = Opened(handle);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::vector<MIXERCONTROL> all;
  const MMRESULT r = d->LineControls(lineId, all);
  if (r != MMSYSERR_NOERROR) return r;
  if (all.size() > count) all.resize(count);
  controls = std::move(all);
  return MMSYSERR_NOERROR;
}

MMRESULT MixerApi::GetControlDetails(HMIXER handle, const MIXERCONTROLDETAILS& details, std::vector<uint32_t>& values,
                                     uint32_t) {
  ++calls_;
  MixerDriver* d = Opened(handle);
  if (!d) return MMSYSERR_INVALHANDLE;
  const size_t n = ValueCount(details);
  // Checked before the allocation: 2 channels of 3 items make 6 values, while 2 of 600 make 1200
  // and are refused.
  if (n > kMaxValues) return MMSYSERR_INVALPARAM;
  values.assign(n, 0);
  return d->GetValues(details, values.data());
}

MMRESULT MixerApi::GetControlListText(HMIXER handle, const MIXERCONTROLDETAILS& details,
                                      std::vector<std::string>& names, uint32_t) {
  ++calls_;
  MixerDriver* d = Opened(handle);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::vector<std::string> all;
  const MMRESULT r = d->ListTexts(details, all);
  if (r != MMSYSERR_NOERROR) return r;
  if (all.size() > details.cMultipleItems) all.resize(details.cMultipleItems);
  names = std::move(all);
  return MMSYSERR_NOERROR;
}

MMRESULT MixerApi::SetControlDetails(HMIXER handle, const MIXERCONTROLDETAILS& details,
                                     const std::vector<uint32_t>& values, uint32_t) {
  ++calls_;
  MixerDriver* d = Opened(handle);
  if (!d) return MMSYSERR_INVALHANDLE;
  // The driver gets a bare pointer without a length, so a vector shorter than the shape is refused
  // here; a longer one is accepted.
  if (values.size() < ValueCount(details) || ValueCount(details) > kMaxValues) return MMSYSERR_INVALPARAM;
  return d->SetValues(details, values.data());
}

}  // namespace quimbo::mixer

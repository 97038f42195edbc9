// A mixer device described entirely by data, for tests: its lines, their controls, the controls'
// values and list texts. It keeps what was done to it (opens, closes, writes) for the test to see,
// and sends a control change message for every write, as a real device does.
//
// Threading: one thread, like MixerApi.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/mixer/mixer_api.h"

namespace quimbo::mixer {

struct FakeLine {
  MIXERLINE line;  // cControls is taken from `controls` when left at 0
  bool isSource = false;
  std::vector<MIXERCONTROL> controls;
};

struct FakeTopology {
  std::string name = "fake mixer";
  // Destinations the capabilities report; -1: as many as there are destination lines.
  int reportedDestinations = -1;
  std::vector<FakeLine> lines;
  std::map<uint32_t, std::vector<uint32_t>> values;          // by control id
  std::map<uint32_t, std::vector<std::string>> listTexts;    // by control id
  bool failOpen = false;
};

class FakeMixerDriver final : public MixerDriver {
 public:
  explicit FakeMixerDriver(FakeTopology topology);

  MIXERCAPS Caps() const override;
  bool Open(ChangeCallback callback) override;
  void Close() override;
  MMRESULT LineInfo(uint32_t query, MIXERLINE& line) const override;
  MMRESULT LineControls(uint32_t lineId, std::vector<MIXERCONTROL>& controls) const override;
  MMRESULT GetValues(const MIXERCONTROLDETAILS& details, uint32_t* values) const override;
  MMRESULT SetValues(const MIXERCONTROLDETAILS& details, const uint32_t* values) override;
  MMRESULT ListTexts(const MIXERCONTROLDETAILS& details, std::vector<std::string>& names) const override;

  struct Write {
    MIXERCONTROLDETAILS details;
    std::vector<uint32_t> values;
  };
  int Opens() const { return opens_; }
  int Closes() const { return closes_; }
  bool IsOpen() const { return open_; }
  const std::vector<Write>& Writes() const { return writes_; }
  // The stored value array of a control, as another mixer program would change it.
  std::vector<uint32_t>& Values(uint32_t controlId) { return topology_.values[controlId]; }

 private:
  const FakeLine* Find(uint32_t query, const MIXERLINE& line) const;

  FakeTopology topology_;
  ChangeCallback callback_;
  bool open_ = false;
  int opens_ = 0, closes_ = 0;
  std::vector<Write> writes_;
};

}  // namespace quimbo::mixer

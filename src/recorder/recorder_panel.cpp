#include "recorder/recorder_panel.h"

namespace quimbo {

void RecorderPanel::DrawRecorderPanel(const DrawingPass&) {}

void RecorderPanel::SelectInputSource() {}
void RecorderPanel::SaveRecordedData() {}
void RecorderPanel::OpenAttributeDialog() {}
void RecorderPanel::StartRecording() {}
void RecorderPanel::StopRecording() {}
void RecorderPanel::PlayRecording() {}

void RecorderPanel::CloseWaveDevice() { waveDeviceOpen = false; }

}  // namespace quimbo

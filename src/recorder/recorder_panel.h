// The recorder panel: its painter, the recorder commands and the wave device it holds. Owned by
// the view, which calls the painter from the timer pass, the commands from its command table
// and CloseWaveDevice at tear-down. UI thread only.
#pragma once

#include "face/drawing_pass.h"

namespace quimbo {

class RecorderPanel {
 public:
  // Painter of the timer pass.
  void DrawRecorderPanel(const DrawingPass& pass);

  // Command cases.
  void SelectInputSource();
  void SaveRecordedData();
  void OpenAttributeDialog();
  void StartRecording();
  void StopRecording();
  void PlayRecording();

  // Tear-down.
  void CloseWaveDevice();

  bool waveDeviceOpen = false;
};

}  // namespace quimbo

// The recorder panel: its painter, the six recorder commands and the wave device they drive.
// Owned by the view, which calls the painter from the timer pass, the commands from its command
// table and CloseWaveDevice at tear-down. UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "face/drawing_pass.h"
#include "platform/resources/resource_module.h"
#include "recorder/recorder_state.h"

class QDialog;
class QWidget;

namespace quimbo {

class RecorderPanel {
 public:
  struct Host {
    QWidget* view = nullptr;                        // owner of the dialogs
    const ResourceModule* resourceModule = nullptr;  // dialog 140
    std::function<std::string()> settingsPath;      // [Recording]
    WaveDevice* device = nullptr;                   // nullptr: no wave device attached
    // Seams the tests replace; empty: the real dialogs and QProcess.
    std::function<QString(QWidget*)> askSavePath;  // empty text: cancelled
    std::function<void(QWidget*, const QString& text, const QString& caption)> warn;
    std::function<bool(const QString& program, const QStringList& arguments)> launch;
    std::function<void(QDialog* dialog)> runDialog;  // shows the attributes dialog, modal to the view
  };

  RecorderPanel();
  explicit RecorderPanel(Host host);

  // Painter of the timer pass: the position as minutes and seconds (held at 99:59 from 100
  // minutes on), once a format was confirmed the format text, and the LED, lit while a take
  // runs (when the skin has a lit LED).
  void DrawRecorderPanel(const DrawingPass& pass);

  // Command cases.
  void SelectInputSource();
  void SaveRecordedData();
  // Closes the device (an unsaved recording is lost) and shows the dialog, modal to the view; it
  // runs in the program's own event loop, and `state.recorded` is cleared when it closes.
  void OpenAttributeDialog();
  void StartRecording();
  void StopRecording();
  void PlayRecording();

  // Writes the recording beside path and renames it over path, so a failed save leaves an
  // existing file whole; a failure shows a message box naming the file and the cause.
  bool SaveRecording(const QString& path);

  // Tear-down: an unsaved recording is lost.
  void CloseWaveDevice();

  RecorderState state;

 private:
  WaveDevice& Device();
  void DrawLed(const DrawingPass& pass);
  void Warn(const QString& text, const QString& caption);

  Host host_;
  NoWaveDevice noDevice_;
  int64_t lastPosition_ = 0;
};

}  // namespace quimbo

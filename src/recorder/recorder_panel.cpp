/*
 * Shows what the wave recorder is doing and carries out its commands. The commands act on the wave
 * device and keep their results in `state`; the painter reads both on each pass, so no command
 * redraws anything itself. Nothing here opens a device: the id is read from `state`, to which the
 * attributes dialog gets a pointer, and 0 means none is open. Dialogs, warnings and started
 * programs go through the callbacks in `host_`.
 */
#include "recorder/recorder_panel.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

#include "face/layout.h"
#include "platform/profile/profile.h"
#include "recorder/attribute_dialog.h"

namespace quimbo {

namespace {

constexpr QRgb kFormatInk = qRgb(255, 0, 0);

QString AskSavePath(QWidget* owner) {
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("Wave File (*.wav)"));
  // A name typed without an extension gets this one: "take1" becomes "take1.wav".
  dialog.setDefaultSuffix(QStringLiteral("wav"));
  dialog.setFileMode(QFileDialog::AnyFile);  // asks before overwriting an existing file
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front() : QString();
}

}  // namespace

RecorderPanel::RecorderPanel() : RecorderPanel(Host{}) {}

// Fills each empty callback with the real implementation, so the methods call them without a test.
// The settings path, device and resource module stay optional and are tested where they are used.
RecorderPanel::RecorderPanel(Host host) : host_(std::move(host)) {
  if (!host_.askSavePath) host_.askSavePath = AskSavePath;
  if (!host_.warn) {
    host_.warn = [](QWidget* owner, const QString& text, const QString& caption) {
      QMessageBox::warning(owner, caption, text);
    };
  }
  if (!host_.launch) {
    host_.launch = [](const QString& program, const QStringList& arguments) {
      return QProcess::startDetached(program, arguments);
    };
  }
  if (!host_.runDialog) host_.runDialog = [](QDialog* dialog) { dialog->open(); };
}

// With no device attached the do-nothing one stands in, so callers need no null check: Record and
// Save return false and the position is unknown.
WaveDevice& RecorderPanel::Device() { return host_.device ? *host_.device : noDevice_; }

void RecorderPanel::Warn(const QString& text, const QString& caption) { host_.warn(host_.view, text, caption); }

// ---- The painter ------------------------------------------------------------------------------

void RecorderPanel::DrawRecorderPanel(const DrawingPass& pass) {
  if (state.waveDeviceId != 0) {
    // When the device cannot tell its position, the last known one stays, so the digits hold
    // instead of dropping to zero.
    if (const std::optional<int64_t> ms = Device().PositionMs(state.waveDeviceId)) lastPosition_ = *ms;
  } else {
    lastPosition_ = 0;
  }
  // A negative position counts as zero, which keeps the digit indexes below in range. For example,
  // 3725000 ms is 3725 s, so m = 62, s = 5 and the digits are 6, 2, 0, 5.
  const int64_t seconds = std::max<int64_t>(lastPosition_, 0) / 1000;
  int64_t m = seconds / 60, s = seconds % 60;
  if (m >= 100) m = 99, s = 59;  // two digits of minutes
  const int digits[4] = {int(m / 10), int(m % 10), int(s / 10), int(s % 10)};

  if (state.formatShown) {
    const QRect text(region::RecorderFormat.x, region::RecorderFormat.y, region::RecorderFormat.w, region::RecorderFormat.h);
    // Restored on every pass, so the text never thickens from being drawn over itself.
    pass.surface.Blit(pass.atlas, text, text.topLeft());
    const QColor ink(kFormatInk);
    const QFont& font = pass.fonts.panelFont;
    pass.surface.TextOut(font, ink, text, QPoint(220, 210), state.channels == 2 ? QStringLiteral("S") : QStringLiteral("M"));
    pass.surface.TextOut(font, ink, text, QPoint(245, 210), state.bitsPerSample == 16 ? QStringLiteral("16") : QStringLiteral(" 8"));
    // Whole thousands only: 44100 shows as 44K and 11025 as 11K.
    pass.surface.TextOut(font, ink, text, QPoint(265, 210), QStringLiteral("%1K").arg(state.sampleRate / 1000));
  }
  for (size_t i = 0; i < 4; ++i) {
    const FaceRectXYWH d = sprite::RecorderDigit(digits[i]);
    pass.surface.Blit(pass.atlas, QRect(d.x, d.y, d.w, d.h), QPoint(region::RecorderDigits[i].x, region::RecorderDigits[i].y));
  }
  DrawLed(pass);
}

// The device is asked, not a flag of ours: a take that ends on its own (a full disk) puts the
// LED out as Stop does.
void RecorderPanel::DrawLed(const DrawingPass& pass) {
  const FaceRectXYWH at = region::RecorderLed;
  // The id is tested first, so the device is not asked while none is open.
  const bool lit = state.waveDeviceId != 0 && Device().Recording(state.waveDeviceId) &&
                   SpriteIsDrawn(pass.atlas, sprite::RecorderLedLit);
  // Unlit, the source is the LED's own place in the atlas, which paints the plain face back over a
  // lit LED.
  const FaceRectXYWH from = lit ? sprite::RecorderLedLit : at;
  pass.surface.Blit(pass.atlas, QRect(from.x, from.y, from.w, from.h), QPoint(at.x, at.y));
}

// ---- Commands -------------------------------------------------------------------------------

void RecorderPanel::SelectInputSource() {
  // The desktop's recording-level panel, started with an argument list (never a shell).
  std::string own;
  // The user's own program is tried before the known ones. The whole value is one program name, so
  // arguments written in it are not split off.
  if (host_.settingsPath) own = profile::GetPrivateProfileStringA("Recording", "Input_Source_Program", "", host_.settingsPath());
  struct Candidate {
    QString program;
    QStringList arguments;
  };
  const Candidate candidates[] = {
      {QString::fromStdString(own), {}},
      {QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")}},
      {QStringLiteral("pavucontrol-qt"), {QStringLiteral("--tab=4")}},
  };
  for (const Candidate& c : candidates) {
    if (c.program.isEmpty()) continue;
    // An absolute path is taken as it stands; a bare name is looked up in PATH, and an empty
    // result skips the candidate.
    const QString path = QFileInfo(c.program).isAbsolute() ? c.program : QStandardPaths::findExecutable(c.program);
    if (path.isEmpty() || !QFileInfo(path).isExecutable()) continue;
    // A program that fails to start is not the end: the next candidate gets its turn.
    if (host_.launch(path, c.arguments)) return;
  }
  std::fprintf(stderr,
               "Quimbo: no recording-level panel to start (pavucontrol, pavucontrol-qt, or [Recording] "
               "Input_Source_Program)\n");
}

void RecorderPanel::SaveRecordedData() {
  if (!state.recorded) return;
  const QString path = host_.askSavePath(host_.view);
  if (!path.isEmpty()) SaveRecording(path);
}

// The device streams the take through the safe writer: the old file stays whole on failure.
bool RecorderPanel::SaveRecording(const QString& path) {
  std::string why;
  const bool ok = Device().Save(state.waveDeviceId, QFile::encodeName(path).toStdString(), &why);
  if (!ok) {
    // Both values go into one arg() call, so a "%2" inside the file name is not mistaken for the
    // place of the cause.
    Warn(QStringLiteral("The recording could not be saved to %1: %2").arg(path, QString::fromStdString(why)),
         QStringLiteral("Quimbo"));
  }
  return ok;
}

void RecorderPanel::OpenAttributeDialog() {
  if (state.waveDeviceId != 0) {
    Device().Close(state.waveDeviceId);
    state.waveDeviceId = 0;
  }
  // The dialog holds pointers to `state` and the device, so this panel must outlive it and stay at
  // the same address.
  CAttributeDialog::Host dialogHost{&state, &Device(), host_.settingsPath ? host_.settingsPath() : std::string(), host_.warn};
  auto* dialog = new CAttributeDialog(
      AttributeDialogTemplate(host_.resourceModule ? *host_.resourceModule : ResourceModule::Program()), dialogHost, host_.view);
  // The default runDialog returns while the dialog is still showing, so it lives on the heap and
  // deletes itself when closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Runs for OK and Cancel alike, since the take went with the device closed above.
  QObject::connect(dialog, &QDialog::finished, dialog, [recorded = &state.recorded] { *recorded = false; });
  host_.runDialog(dialog);
}

void RecorderPanel::StartRecording() {
  // Record starts at the current position, so moving to the end first adds the new take after what
  // is already there. If the device refuses, `recorded` keeps its value and an earlier take can
  // still be saved.
  Device().SeekToEnd(state.waveDeviceId);
  if (Device().Record(state.waveDeviceId)) state.recorded = true;
}

// Only stops: the recording stays in the device, with no save under no name.
void RecorderPanel::StopRecording() { Device().Stop(state.waveDeviceId); }

void RecorderPanel::PlayRecording() {
  // Without this step playing would begin wherever the last take or playback left the position.
  Device().SeekToStart(state.waveDeviceId);
  Device().Play(state.waveDeviceId);
}

void RecorderPanel::CloseWaveDevice() {
  if (state.waveDeviceId == 0) return;
  Device().Close(state.waveDeviceId);
  // Clearing the id makes a second call do nothing and sends the painter back to 00:00.
  state.waveDeviceId = 0;
}

}  // namespace quimbo

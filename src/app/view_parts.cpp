// The view's routes into the subsystem objects it owns: the steps of other parts in start-up and
// tear-down, the timer pass's painters, the zone operations and the command cases. Each route
// names its operation in the call log and calls the object that owns it; the logic lives in the
// object. Keep each Trace line: the start-up, tear-down, timer and dispatch tests read the order.
#include "app/pelorix_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <cstring>

#include "app/language.h"
#include "app/main_frame.h"
#include "app/output_device_setting.h"
#include "platform/media/output_device.h"
#include "playback/command_line_files.h"
#include "playback/media_player2.h"
#include "platform/base/log.h"
#include "playlist/kept_list.h"
#include "platform/system/quit_signals.h"
#include "platform/system/startup_marks.h"

namespace quimbo {

// ---- Steps of other parts in start-up and tear-down ------------------------------------------

std::optional<ResourceModule> CPelorixView::SelectInterfaceLanguage() {
  const QStringList folders = languageBundleFolders.isEmpty() ? LanguageBundleFolders(programDir) : languageBundleFolders;
  std::optional<ResourceModule> bundle = language.SelectInterfaceLanguage(UserInterfaceLanguage(), folders);
  // Qt's own dialog buttons and file dialogs speak the face's language.
  if (bundle) language.InstallQtTranslations(UserInterfaceLanguage());
  return bundle;
}

// Each owner reads and writes its own keys; the save writes them in the file's order.
void CPelorixView::LoadSettings() {
  settings.BeginLoad();
  transport.LoadSettings(settings);
  frame->SetStartPosition(ReadPosition(settings));
  cdPoller.LoadSettings(settings);
  cdDriver.LoadSettings(settings);
  skinMenu.LoadSettings(settings);
  mixerSliders.LoadSettings(settings);
  media::ChooseOutputDevice(ReadOutputDevice(settings));
  keepList = settings.ReadInt("Keep_List", 1) != 0;
}

void CPelorixView::SaveSettings() {
  // A logout's second signal (or `timeout`'s to the group) waits until the file is written whole.
  const system::HoldQuitSignals hold;
  settings.BeginSave();
  transport.SaveSettings(settings);
  mixerSliders.SaveSettings(settings);
  WritePosition(settings, {frame->x(), frame->y()});  // the frame is half gone when the view goes
  skinMenu.SaveSettings(settings);
  WriteOutputDevice(settings, media::ChosenOutputDevice());
  settings.EndSave();
  KeepList();
}

// Another program that owns the settings keeps its own list; this one leaves it alone.
void CPelorixView::KeepList() {
  if (!keepList || !OwnsSettings()) return;
  KeptList kept;
  for (const PlayItem& item : playlist) kept.paths.push_back(item.path);
  // What was still being measured is kept too: a quick quit must not shorten the list.
  for (std::string& path : workerLoading.Waiting()) kept.paths.push_back(std::move(path));
  kept.current = playlist.Empty() ? -1 : playlist.currentIndex;
  // Where the current file was, when it plays or is paused (a CD track starts again at its start).
  const PlayState state = mediaPlayer->GetPlayState();
  if (!playlist.detached && !player.cdMode && (state == PlayState::kPlaying || state == PlayState::kPaused)) {
    kept.position = mediaPlayer->GetCurrentPosition();
  }
  if (const int error = WriteKeptList(kept)) {
    log::Warning("app", "the list could not be kept in " + KeptListPath() + ": " + std::strerror(error));
  }
}

void CPelorixView::RestoreKeptList() {
  KeptList kept;
  if (!keepList || !ReadKeptList(kept) || kept.paths.empty()) return;
  const double position = kept.position;
  // The current item is put back once it has been measured: the list starts at its top until then.
  playlistPanel.commands.RestoreKeptList(kept.paths, kept.current, [this, position](int current) {
    if (itemPlayer.HoldsSound()) return;  // the user has started something meanwhile
    WakeTimer(TimerRest::Event::kCommand);
    playlist.currentIndex = current;
    playlist.topIndex = current;
    playlist.KeepIndicesInRange();
    playlist.restartFromFirst = false;
    if (!(position > 0.0) || IsCdTrack(playlist.ItemAt(current).path)) return;
    // Opened without playing, then started and paused at once with the sound muted, so the
    // player holds it paused: Play goes on from there.
    const bool mute = mediaPlayer->GetMute();
    mediaPlayer->SetAutoStart(false);
    transport.StartItem(Transport::StartVariant::kPick);
    mediaPlayer->SetAutoStart(true);
    mediaPlayer->SetMute(true);
    mediaPlayer->SetCurrentPosition(position);
    mediaPlayer->Play();
    mediaPlayer->Pause();
    mediaPlayer->SetMute(mute);
  });
}
bool CPelorixView::DialogRuns() {
  return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}
FileProbe CPelorixView::MeasuringProbe() const {
  FileProbe probe = EngineFileProbe();
  if (!beforeMeasuring) return probe;
  return [before = beforeMeasuring, probe](const std::string& path) {
    before(path);
    return probe(path);
  };
}
double CPelorixView::MeasureWithProbe(const std::string& path) {
  if (!durationProbe) return 0.0;
  durationProbe->SetFileName(path);
  return durationProbe->GetDuration();
}
ItemTags CPelorixView::MeasuredTags() const {
  if (!durationProbe) return {};
  const media::MediaTags t = durationProbe->GetTags();
  return {t.title, t.artist, t.album};
}
void CPelorixView::OpenCommandLineFiles(const std::vector<std::string>& files, bool play) {
  if (files.empty()) return;
  WakeTimer(TimerRest::Event::kCommand);
  LoadHooks hooks;
  hooks.joined = [this, play, first = true](size_t) mutable {
    WakeTimer(TimerRest::Event::kCommand);  // the panel shows what joined
    if (play && std::exchange(first, false)) transport.Play();
  };
  hooks.ended = [](bool) { system::MarkMeasured(); };
  AppendCommandLineFiles(files, workerLoading, stderr, std::move(hooks));
}
// A drop is always taken as a copy: a source told Move would delete the user's files after it.
// A source that offers no copy is refused.
namespace {
bool TakeAsCopy(QDropEvent* event) {
  if (!(event->possibleActions() & Qt::CopyAction)) return false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}
}  // namespace

void CPelorixView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) TakeAsCopy(event);
}
void CPelorixView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) TakeAsCopy(event);
}
void CPelorixView::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  if (paths.empty() || !TakeAsCopy(event)) return;
  WakeTimer(TimerRest::Event::kDrop);
  playlistPanel.commands.AddDropped(paths);
  transport.KeepQueue();  // as after a command: the list changed under the queued item
  WakeTimer(TimerRest::Event::kDrop);  // the pass may have rested while a progress dialog ran
}
void CPelorixView::OnMciNotify(uint32_t code, uint32_t deviceId) {
  WakeTimer(TimerRest::Event::kDeviceNotification);
  transport.OnCdNotify(code, deviceId);
}

// ---- The timer pass: the painters in their order, then the CD poll ---------------------------

void CPelorixView::OnTimer() {
  transport.KeepQueue();  // the face shows the item heard
  WithDrawingPass([this](const DrawingPass& pass) {
    if (player.videoHidden) {  // the picture covers the status panel
      Trace("DrawStatusPanel");
      statusPanel.DrawStatusPanel(pass);
      Trace("DrawTimeDisplay");  // the status panel ends with the time display
      timeDisplay.DrawTimeDisplay(pass);
    }
    Trace("DrawKeyThumb");
    mixerSliders.DrawKeyThumb(pass);
    Trace("DrawVolumeThumb");
    mixerSliders.DrawVolumeThumb(pass);
    Trace("DrawSeekBar");
    seekBar.DrawSeekBar(pass);
    Trace("DrawPlaylistPanel");
    playlistPanel.DrawPlaylistPanel(pass);
    Trace("DrawRecorderPanel");
    recorderPanel.DrawRecorderPanel(pass);
  });
  Trace("PollCdDrive");
  cdPoller.PollCdDrive();
  desktopPlayer.TimerPass();
}

// ---- Zone operations: the pointer router's calls, each with a drawing pass -------------------

bool CPelorixView::SeekZoneClick(int x, int y) {
  Trace("SeekZoneClick");
  bool onThumb = false;
  WithDrawingPass([&](const DrawingPass& pass) { onThumb = seekBar.SeekZoneClick(pass, x, y); });
  return onThumb;
}
bool CPelorixView::VolumeZoneClick(int x, int y) {
  Trace("VolumeZoneClick");
  bool onThumb = false;
  WithDrawingPass([&](const DrawingPass& pass) { onThumb = mixerSliders.VolumeZoneClick(pass, x, y); });
  return onThumb;
}
bool CPelorixView::KeyZoneClick(int x, int y) {
  Trace("KeyZoneClick");
  bool onThumb = false;
  WithDrawingPass([&](const DrawingPass& pass) { onThumb = mixerSliders.KeyZoneClick(pass, x, y); });
  return onThumb;
}
bool CPelorixView::ScrollbarZoneClick(int x, int y) {
  Trace("ScrollbarZoneClick");
  bool onThumb = false;
  WithDrawingPass([&](const DrawingPass& pass) { onThumb = playlistPanel.ScrollbarZoneClick(pass, x, y); });
  return onThumb;
}
void CPelorixView::PlaylistZoneClick(int x, int y) {
  Trace("PlaylistZoneClick");
  WithDrawingPass([&](const DrawingPass& pass) { playlistPanel.PlaylistZoneClick(pass, x, y); });
}
void CPelorixView::PlaylistZoneDoubleClick(int x, int y) {
  Trace("PlaylistZoneDoubleClick");
  WithDrawingPass([&](const DrawingPass& pass) { playlistPanel.PlaylistZoneDoubleClick(pass, x, y); });
}
void CPelorixView::SeekDrag(int x, int y) {
  Trace("SeekDrag");
  WithDrawingPass([&](const DrawingPass& pass) { seekBar.SeekDrag(pass, x, y); });
}
void CPelorixView::SeekRelease(int x, int y) {
  Trace("SeekRelease");
  WithDrawingPass([&](const DrawingPass& pass) { seekBar.SeekRelease(pass, x, y); });
}
void CPelorixView::VolumeDragMove(int x, int y) {
  Trace("VolumeDragMove");
  WithDrawingPass([&](const DrawingPass& pass) { mixerSliders.VolumeDragMove(pass, x, y); });
}
void CPelorixView::KeyDragMove(int x, int y) {
  Trace("KeyDragMove");
  WithDrawingPass([&](const DrawingPass& pass) { mixerSliders.KeyDragMove(pass, x, y); });
}
void CPelorixView::ScrollbarDragMove(int x, int y) {
  Trace("ScrollbarDragMove");
  WithDrawingPass([&](const DrawingPass& pass) { playlistPanel.ScrollbarDragMove(pass, x, y); });
}

// ---- The mixer objects' view of the view ------------------------------------------------------

void CPelorixView::BindMixerContext() {
  MixerContext& m = mixerContext;
  m.dragMode = &router.dragMode;
  m.getVolume = [this] { return mediaPlayer ? mediaPlayer->GetVolume() : 0; };
  m.setVolume = [this](int32_t v) {
    WakeTimer(TimerRest::Event::kMixerChange);
    if (mediaPlayer) mediaPlayer->SetVolume(v);
  };
  m.getMute = [this] { return mediaPlayer ? mediaPlayer->GetMute() : false; };
  m.setMute = [this](bool on) {
    WakeTimer(TimerRest::Event::kMixerChange);
    if (mediaPlayer) mediaPlayer->SetMute(on);
  };
}

// ---- Keys, wheel and the face's menu ----------------------------------------------------------

void CPelorixView::keyPressEvent(QKeyEvent* event) {
  const FaceInput input = KeyInput(event->key(), event->modifiers());
  if (input.kind == FaceInputKind::kNone) {
    QWidget::keyPressEvent(event);
    return;
  }
  WakeTimer(TimerRest::Event::kKey);
  event->accept();
  RouteFaceInput(input);
}
void CPelorixView::wheelEvent(QWheelEvent* event) {
  WakeTimer(TimerRest::Event::kPointer);
  event->accept();
  const QPoint p = event->position().toPoint();
  RouteFaceInput(WheelInput(hotZones, p.x(), p.y(), wheelNotches.Add(event->angleDelta().y())));
}
void CPelorixView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  Trace("ShowFaceMenu");
  faceMenu.ShowFaceMenu(event->globalPos());
}
void CPelorixView::RouteFaceInput(const FaceInput& input) {
  switch (input.kind) {
    case FaceInputKind::kNone: return;
    case FaceInputKind::kCommand:
      for (int i = 0; i < input.times; ++i) OnCommand(uint32_t(input.value));
      return;
    case FaceInputKind::kPlayPause: OnCommand(transport.Playing() ? ID_BTN_PAUSE : ID_BTN_PLAY); return;
    case FaceInputKind::kVolumeStep:
      Trace("StepVolume");
      mixerSliders.StepVolume(input.value);
      return;
    case FaceInputKind::kKeyStep:
      Trace("StepKeyShift");
      mixerSliders.StepKeyShift(input.value);
      return;
    case FaceInputKind::kScrollRows:
      Trace("ScrollRows");
      playlistPanel.ScrollRows(input.value);
      return;
  }
}

// ---- Command cases: button id, operation name, owner -----------------------------------------

void CPelorixView::BindCommands() {
  CommandTable& c = commands;
  c.Bind(ID_BTN_POWER, "PostClose", [this] { PostClose(); });
  c.Bind(ID_BTN_MINIMIZE, "MinimizeWindow", [this] { MinimizeWindow(); });
  c.Bind(ID_BTN_PLAY, "Play", [this] { transport.Play(); });
  c.Bind(ID_BTN_PAUSE, "Pause", [this] { transport.Pause(); });
  c.Bind(ID_BTN_STOP, "Stop", [this] { transport.Stop(); });
  c.Bind(ID_BTN_REPEAT, "Repeat", [this] { transport.Repeat(); });
  c.Bind(ID_BTN_PREV, "Previous", [this] { transport.Previous(); });
  c.Bind(ID_BTN_NEXT, "Next", [this] { transport.Next(); });
  c.Bind(ID_BTN_FORWARD, "Forward", [this] { transport.Forward(); });
  c.Bind(ID_BTN_BACKWARD, "Backward", [this] { transport.Backward(); });
  c.Bind(ID_BTN_OPEN, "OpenMediaFile", [this] { playlistPanel.OpenMediaFile(); });
  c.Bind(ID_BTN_MUTE, "ToggleMute", [this] { mixerSliders.ToggleMute(); });
  c.Bind(ID_BTN_VOICE, "ToggleVoiceSuppression", [this] { effects.ToggleVoiceSuppression(); });
  c.Bind(ID_BTN_ENVIRONMENT, "ToggleEnvironment", [this] { effects.ToggleEnvironment(); });
  c.Bind(ID_BTN_PL_ADD, "AddToPlaylist", [this] { playlistPanel.AddToPlaylist(); });
  c.Bind(ID_BTN_PL_REMOVE, "RemoveFromPlaylist", [this] { playlistPanel.RemoveFromPlaylist(); });
  c.Bind(ID_BTN_PL_CLEAR, "ClearPlaylist", [this] { playlistPanel.ClearPlaylist(); });
  c.Bind(ID_BTN_PL_LOAD, "LoadPlaylistFile", [this] { playlistPanel.LoadPlaylistFile(); });
  c.Bind(ID_BTN_PL_SAVE, "SavePlaylistFile", [this] { playlistPanel.SavePlaylistFile(); });
  c.Bind(ID_BTN_INPUT_SOURCE, "SelectInputSource", [this] { recorderPanel.SelectInputSource(); });
  c.Bind(ID_BTN_REC_SAVE, "SaveRecordedData", [this] { recorderPanel.SaveRecordedData(); });
  c.Bind(ID_BTN_REC_CREATE, "OpenAttributeDialog", [this] { recorderPanel.OpenAttributeDialog(); });
  c.Bind(ID_BTN_RECORD, "StartRecording", [this] { recorderPanel.StartRecording(); });
  c.Bind(ID_BTN_REC_STOP, "StopRecording", [this] { recorderPanel.StopRecording(); });
  c.Bind(ID_BTN_REC_PLAY, "PlayRecording", [this] { recorderPanel.PlayRecording(); });
  c.Bind(ID_BTN_SKIN, "ShowSkinMenu", [this] { skinMenu.ShowSkinMenu(); });
  c.BindBaseSkin("SelectBaseSkin", [this] { skinMenu.SelectBaseSkin(); });
  c.BindSkinFile("SelectSkinFile", [this](int n) { skinMenu.SelectSkinFile(n); });
}

}  // namespace quimbo

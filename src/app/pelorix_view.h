// CPelorixView: the face, and the router between the window and the subsystem objects it owns.
// Start-up (OnInitialUpdate) and tear-down (OnDestroy) run the rows of their step tables in
// order, each a named operation. The 300-ms timer runs the painters of the subsystem objects, pointer
// events on the bare face go through the hot-zone router to their zone operations, commands go
// through the command table to their cases. The view holds no subsystem logic itself: the
// routes are in view_parts.cpp, one line per call into an object.
//
// Drawing: the view keeps a persistent surface of its pixels. The timer pass and the pointer
// actions that draw at once hand each painter a DrawingPass over it and present what changed;
// the paint event presents.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/language.h"
#include "app/mixer_cd_line.h"
#include "app/settings.h"
#include "desktop/desktop_player.h"
#include "face/dispatch.h"
#include "face/drawing_pass.h"
#include "face/face_input.h"
#include "face/face_menu.h"
#include "face/layout.h"
#include "face/pointer_router.h"
#include "face/skin_atlas.h"
#include "face/skin_menu.h"
#include "mixer/effects.h"
#include "mixer/mixer_context.h"
#include "mixer/mixer_map.h"
#include "mixer/mixer_sliders.h"
#include "mixer/status_panel.h"
#include "platform/media/output_device.h"
#include "platform/resources/resource_module.h"
#include "platform/surface/surface.h"
#include "playback/cd_audio.h"
#include "playback/media_player_port.h"
#include "playback/player_ports.h"
#include "playback/cd_driver.h"
#include "playback/cd_poller.h"
#include "playback/engine_probe.h"
#include "playback/mci_cd_audio.h"
#include "playback/seek_bar.h"
#include "playback/time_display.h"
#include "playback/timer_rest.h"
#include "playback/transport.h"
#include "playback/worker_loading.h"
#include "playlist/playlist.h"
#include "playlist/playlist_dialogs.h"
#include "playlist/playlist_panel.h"
#include "recorder/engine_wave_device.h"
#include "recorder/recorder_panel.h"

namespace quimbo {

class CFaceButton;
class CMainFrame;
class CMediaPlayer2;
class CToolTipControl;

class CPelorixView : public QWidget, public ZoneOperations {
 public:
  // Receives the name of every step and operation as it runs (tests check the order with it).
  using CallLog = std::function<void(std::string_view)>;
  // A start-up or tear-down step: its name in the call log and what it runs (nothing: a step
  // that has nothing to do on this platform keeps its place in the order).
  struct Step {
    std::string_view name;
    void (*run)(CPelorixView& view);
  };
  static const std::array<Step, 25> kStartUpSteps;
  static const std::array<Step, 11> kTearDownSteps;

  CPelorixView(CMainFrame* frame, CallLog callLog = {});
  ~CPelorixView() override;

  // Where language bundles and skin files are looked for (empty: the usual folders); before
  // OnInitialUpdate.
  void SetSearchFolders(const QStringList& languageBundleFolders, const QStringList& skinFolders);
  void OnInitialUpdate();
  void OnDestroy();
  // The command handler: selection on the whole 32-bit command word.
  void OnCommand(uint32_t word);
  void OnTimer();
  // Files from the command line join the playlist as they are measured; the first plays as soon
  // as it has joined, unless `play` is false.
  void OpenCommandLineFiles(const std::vector<std::string>& files, bool play = true);
  // The list kept at the last close (playlist/kept_list.h), its current item paused where it
  // was once it has been measured; nothing when the setting Keep_List is 0.
  void RestoreKeptList();
  // The player as the desktop sees it, for the D-Bus service that main attaches.
  desktop::DesktopPlayer& Desktop() { return desktopPlayer; }

  // A face paint at the next paint (the skin commands ask for one), with the buttons redrawn.
  void InvalidateFace();
  SkinAtlas LoadAtlas() const;

  const Surface& WindowSurface() const { return surface; }
  CMainFrame* Frame() const { return frame; }
  // The timer pass rests (idle, nothing to change); the next event starts it again.
  bool TimerResting() const { return timerRest.Resting(); }
  // Files are still being measured for the list.
  bool Measuring() const { return workerLoading.Loading(); }
  // Runs on the measuring worker before each file is opened there (tests hold the worker at a
  // file with it); before OnInitialUpdate.
  void SetBeforeMeasuring(std::function<void(const std::string& path)> before) { beforeMeasuring = std::move(before); }

  // The owners of what the shell shows, for the whole-program tests.
  Playlist& PlaylistModel() { return playlist; }
  PlayerState& Player() { return player; }
  PointerRouter& Router() { return router; }
  CdPoller& Poller() { return cdPoller; }
  MciCdAudio& PlayerCd() { return cdAudio; }
  const SeekBar& Seek() const { return seekBar; }
  const TimeDisplay& Time() const { return timeDisplay; }
  SkinMenu& Skins() { return skinMenu; }
  const MixerDevice& Mixer() const { return mixerDevice; }
  bool MixerReady() const { return mixerReady; }
  CMediaPlayer2* MediaPlayer() const { return mediaPlayer.get(); }
  QWidget* MediaPlayerWindow() const { return mediaPlayerWindow; }
  CToolTipControl* ToolTip() const { return tooltip; }
  const ResourceModule& Module() const { return resourceModule; }
  // The face button with the command id (1000 to 1025); null before start-up and after tear-down.
  CFaceButton* FaceButton(uint32_t id) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Files and folders dropped from a file manager join the playlist.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Keys while the face has focus, the wheel over its zones, the right-click menu.
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Trace(std::string_view name) const {
    if (callLog) callLog(name);
  }
  template <size_t N>
  void RunSteps(const std::array<Step, N>& steps) {
    for (const Step& step : steps) {
      Trace(step.name);
      if (step.run) step.run(*this);
    }
  }
  // The pointer is over the view itself: inside the window's outline and on no child window.
  bool IsOverView(QPoint point) const;
  void FacePaint();
  // Runs draw with a pass over the current atlas and the surface, then presents what changed.
  template <class Draw>
  void WithDrawingPass(Draw&& draw) {
    const SkinAtlas atlas = LoadAtlas();
    draw(DrawingPass{atlas, surface, fonts});
    PresentChanges();
  }
  void PresentChanges();
  // An event that may change the face: a resting timer pass starts again.
  void WakeTimer(TimerRest::Event event);
  // What keeps the timer pass running whatever it drew.
  TimerRest::PassState PassState();
  // The command table's cases (view_parts.cpp).
  void BindCommands();
  // A key's or the wheel's request: a button's command through the command table, or a step of
  // the slider or list that owns it (view_parts.cpp).
  void RouteFaceInput(const FaceInput& input);
  // Hands the mixer objects the router's drag state and the media player's volume and mute.
  void BindMixerContext();

  // Zone operations: the router's calls, each routed to the zone's owner with a drawing pass.
  bool SeekZoneClick(int x, int y) override;
  bool VolumeZoneClick(int x, int y) override;
  bool KeyZoneClick(int x, int y) override;
  bool ScrollbarZoneClick(int x, int y) override;
  void PlaylistZoneClick(int x, int y) override;
  void PlaylistZoneDoubleClick(int x, int y) override;
  void SeekDrag(int x, int y) override;
  void SeekRelease(int x, int y) override;
  void VolumeDragMove(int x, int y) override;
  void KeyDragMove(int x, int y) override;
  void ScrollbarDragMove(int x, int y) override;

  // Steps with more than one line to them (the others are written in the step tables).
  void SelectResourceModule();
  void ActivateToolTip();
  void SetDeviceStartValues();
  void CreateMediaPlayer();
  void CreateFaceButtons();
  void SetHotZones();
  void PointToolTipsAtModule();
  void CreateFonts();
  void SetPanelStartValues();
  void LoadSettings();
  void SaveSettings();
  void KeepList();  // at close, with the settings
  void PlaceWindow();
  void StopCdDevice();
  void DeleteFaceButtons();
  void ReleaseResourceModule();
  void DeleteMediaPlayer();
  // Language bundle chosen for the user's interface language; none: the program's own resources.
  std::optional<ResourceModule> SelectInterfaceLanguage();
  // A modal dialog or a menu runs its own event loop.
  static bool DialogRuns();
  // The measuring worker's probe (on the worker): the engine's, after beforeMeasuring.
  FileProbe MeasuringProbe() const;
  // The length of a media file by durationProbe (seconds; 0: none).
  double MeasureWithProbe(const std::string& path);
  // The tags of what MeasureWithProbe opened last, read by that same open.
  ItemTags MeasuredTags() const;
  // A notification of an MCI device (its code and the device's id), on the UI thread.
  void OnMciNotify(uint32_t code, uint32_t deviceId);
  // Cases of the window commands.
  void PostClose();
  void MinimizeWindow();

  // ---- The shell's own -------------------------------------------------------------------------
  CMainFrame* frame;
  CallLog callLog;
  QString programDir;
  QStringList languageBundleFolders;  // empty: beside the program, then the installed data folder
  QStringList skinFolders;            // empty: the program's folder, then the installed skins folder
  ResourceModule resourceModule = ResourceModule::Program();
  std::unique_ptr<CMediaPlayer2> mediaPlayer;
  QWidget* mediaPlayerWindow = nullptr;  // the picture window at (11, 10)-(141, 121)
  std::unique_ptr<CMediaPlayer2> durationProbe;
  std::function<void(const std::string&)> beforeMeasuring;  // set before start-up, read by the worker
  CToolTipControl* tooltip = nullptr;
  std::array<CFaceButton*, kButtonCount> faceButtons{};  // entry i: the button with id 1000 + i
  std::array<HotZone, kHotZoneCount> hotZones{};
  FaceFonts fonts;
  int timerId = 0;
  TimerRest timerRest;
  CSettings settings;
  CLanguage language;
  Surface surface;
  CommandTable commands;
  bool initialised = false;
  bool destroyed = false;
  bool facePaintPending = true;

  // ---- What the subsystem objects share (they hold references: these come first) -------------
  MixerDevice mixerDevice;  // the program's mixer and its MixerMap
  bool mixerReady = false;
  Playlist playlist;
  bool keepList = true;  // the setting Keep_List
  PlayerState player;
  MixerContext mixerContext{mixerDevice, mixerReady, player.cdMode, player.repeatMode};
  MediaPlayerPort mediaPlayerPort{mediaPlayer, mediaPlayerWindow};
  // The machine's CD driver (made at its first use), the player's CD device and the poller.
  CdDriver cdDriver;
  MciCdAudio cdAudio{cdDriver};
  CdPoller cdPoller{cdDriver, playlist, cdAudio};
  MixerCdLine cdLineLevels{mixerContext};  // the player's levels onto the card's CD line
  PlayerContext playerContext{playlist, player, mediaPlayerPort, cdAudio, cdLineLevels,
                              [] { return std::rand() & 0x7FFF; }};
  // The hot-zone router, owner of the drag state.
  PointerRouter router{*this, hotZones, mixerReady};

  // ---- The subsystem objects, in the order the timer pass paints them -------------------------
  Transport transport{playerContext};
  SystemPlaylistDialogs playlistDialogs{this};
  StatusPanel statusPanel{mixerContext};
  TimeDisplay timeDisplay{playerContext};
  MixerSliders mixerSliders{mixerContext};
  SeekBar seekBar{playerContext, router.dragMode};
  TransportItemPlayer itemPlayer{playerContext, transport,
                                 [this](const std::string& path) { return MeasureWithProbe(path); },
                                 [this] { return MeasuredTags(); }};
  // Where every list is measured: a worker with a measuring engine of its own (Open alone
  // measures its one file with durationProbe).
  WorkerLoading workerLoading{playlist, itemPlayer, [this] { return MeasuringProbe(); }, &DialogRuns};
  PlaylistPanel playlistPanel{playlist, itemPlayer, router.dragMode, playlistDialogs, timeDisplay.displayRefresh};
  EngineWaveDevice waveDevice;
  RecorderPanel recorderPanel{{this, &resourceModule, [] { return SettingsPath(); }, &waveDevice, {}, {}, {}, {}}};
  Effects effects{mixerContext};
  SkinMenu skinMenu{{this, [this] { return skinFolders.isEmpty() ? SkinFolders(programDir) : skinFolders; },
                     [this] { InvalidateFace(); }, [this](uint32_t word) { OnCommand(word); }}};
  // The right-click menu and the wheel's notches (the keys and the wheel: RouteFaceInput).
  FaceMenu faceMenu{{this, &resourceModule, &skinMenu, [this](uint32_t word) { OnCommand(word); },
                     &media::OutputDevices, &media::ChosenOutputDevice, &media::ChooseOutputDevice}};
  WheelNotches wheelNotches;
  // The player as the desktop sees it (MPRIS, a second start); its timer pass ends the view's.
  desktop::DesktopPlayer desktopPlayer{{playerContext, transport, [this] { return mixerContext.Volume(); },
                                        [this](int32_t v) {
                                          if (mixerContext.setVolume) mixerContext.setVolume(v);
                                        },
                                        [this]() -> ItemLoading& { return workerLoading; }, timeDisplay.displayRefresh}};
};

}  // namespace quimbo

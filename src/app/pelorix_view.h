// CPelorixView: the face. It owns the state of the system and routes the window's events to the
// parts that own them: the 300-ms timer to the drawing pass, pointer events on the bare face to
// the hot-zone router, commands to OnCommand. Start-up (OnInitialUpdate) and tear-down
// (OnDestroy) run their steps in one fixed order, each step a named operation; the operations of
// parts that are not built yet do nothing (view_parts.cpp).
//
// Drawing: the view keeps a persistent surface of its pixels. The timer pass and the pointer
// actions that draw at once copy into it and present what changed; the paint event presents.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/settings.h"
#include "face/layout.h"
#include "face/pointer_router.h"
#include "face/skin_atlas.h"
#include "platform/resources/resource_module.h"
#include "platform/surface/surface.h"

namespace quimbo {

class CMainFrame;
class CMediaPlayer2;
class CToolTipControl;

class CPelorixView : public QWidget, public ZoneOperations {
 public:
  // Receives the name of every step and operation as it runs (tests check the order with it).
  using CallLog = std::function<void(std::string_view)>;

  CPelorixView(CMainFrame* frame, CallLog callLog = {});
  ~CPelorixView() override;

  void OnInitialUpdate();
  void OnDestroy();
  // The command handler: selection on the whole 32-bit command word.
  void OnCommand(uint32_t word);
  void OnTimer();

  // A face paint at the next paint (the skin commands ask for one), with the buttons redrawn.
  void InvalidateFace();
  SkinAtlas LoadAtlas() const;

  const Surface& WindowSurface() const { return surface; }
  CMainFrame* Frame() const { return frame; }

  // ---- Members of the shell -----------------------------------------------------------------
  QString programDir;
  ResourceModule resourceModule = ResourceModule::Program();
  std::unique_ptr<CMediaPlayer2> mediaPlayer;
  QWidget* mediaPlayerWindow = nullptr;  // the picture window at (11, 10)-(141, 121)
  std::unique_ptr<CMediaPlayer2> durationProbe;
  CToolTipControl* tooltip = nullptr;
  std::array<HotZone, kHotZoneCount> hotZones{};
  QFont statusFont, panelFont, titleFont;
  int timerId = 0;
  int32_t positionX = 150, positionY = 150;
  bool mixerReady = false;
  bool oldestPlatform = false;  // never set: no platform here lacks window regions

  // ---- Start values of other parts' members -------------------------------------------------
  bool cdMode = false, cdPaused = false;
  int32_t environment = -2;
  bool cdTracksListed = false;
  uint32_t cdDeviceId = 0;
  int32_t dragMode = kDragNone;
  int32_t topIndex = 0, currentIndex = 0, selectedIndex = -1;
  bool restartFromFirst = false;
  bool videoHidden = true;
  bool recorded = false;
  bool displayRefresh = false;
  int32_t keyShift = 0;
  int32_t repeatMode = 0;
  bool checkAudioCd = false;  // the CD polling switch, from the settings file only
  bool waveDeviceOpen = false;  // stands for the recorder's device until the recorder is built

  // The two surfaces of a drawing pass; they refer to something only during the pass.
  const SkinAtlas* atlasDC = nullptr;
  Surface* windowDC = nullptr;

  // The values the command cases see, prepared before every selection.
  QString skinSearchPattern;
  int32_t commandPlayState = 0;

  // ---- Zone operations (seek bar, volume, key, playlist) ------------------------------------
  void SeekZoneClick(int x, int y) override;
  void VolumeZoneClick(int x, int y) override;
  void KeyZoneClick(int x, int y) override;
  void ScrollbarZoneClick(int x, int y) override;
  void PlaylistZoneClick(int x, int y) override;
  void PlaylistZoneDoubleClick(int x, int y) override;
  void SeekDrag(int x, int y) override;
  void SeekRelease(int x, int y) override;
  void VolumeDragMove(int x, int y) override;
  void KeyDragMove(int x, int y) override;
  void ScrollbarDragMove(int x, int y) override;

  // ---- Operations of other parts, called at fixed points ------------------------------------
  std::optional<ResourceModule> SelectInterfaceLanguage();
  bool DiscoverMixer();
  void ApplyVoiceLine();
  void LoadSettings();
  void SaveSettings();
  void CloseCdDevice();
  void CloseMixer();
  void ClearItems();
  void PollCdDrive();
  void OnEndOfStream();
  void OnPlayStateChange(int32_t oldState, int32_t newState);
  // Painters of the timer pass, in their order.
  void DrawStatusPanel();
  void DrawKeyThumb();
  void DrawVolumeThumb();
  void DrawSeekBar();
  void DrawPlaylistPanel();
  void DrawRecorderPanel();
  // Command cases.
  void Play();
  void Pause();
  void Stop();
  void Repeat();
  void Previous();
  void Next();
  void Forward();
  void Backward();
  void ToggleMute();
  void ToggleVoiceSuppression();
  void ToggleEnvironment();
  void OpenMediaFile();
  void AddToPlaylist();
  void RemoveFromPlaylist();
  void ClearPlaylist();
  void LoadPlaylistFile();
  void SavePlaylistFile();
  void SelectInputSource();
  void SaveRecordedData();
  void OpenAttributeDialog();
  void StartRecording();
  void StopRecording();
  void PlayRecording();
  void ShowSkinMenu();
  void SelectBaseSkin();
  void SelectSkinFile(int n);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Trace(std::string_view name) const {
    if (callLog) callLog(name);
  }
  // The pointer is over the view itself: inside the window's outline and on no child window.
  bool IsOverView(QPoint point) const;
  void FacePaint();
  void BeginDrawingPass(SkinAtlas& atlas);
  void EndDrawingPass();

  // Start-up steps, in order.
  void FormViewInitialUpdate();
  void SetProgramDir();
  void RemoveClientEdge();
  void SelectResourceModule();
  void SetDeviceStartValues();
  void CreateMediaPlayer();
  void CreateToolTip();
  void CreateFaceButtons();
  void SetHotZones();
  void PointToolTipsAtModule();
  void ActivateToolTip();
  void CreateFonts();
  void SetPanelStartValues();
  void SeedRandom();
  void SetProbeAutoStart();
  void ReadPlatformVersion();
  void EmptySkinFile();
  void StartTimer();
  void SetRegion();
  void DropMissingSkinFile();
  void ClampWindowPosition();
  void PlaceWindow();
  // Tear-down steps, in order (with SaveSettings, CloseMixer and ClearItems above).
  void StopCdDevice();
  void DefaultDestroy();
  void DeleteFaceButtons();
  void DeleteToolTip();
  void CloseWaveDevice();
  void ReleaseResourceModule();
  void StopTimer();
  void DeleteMediaPlayer();
  // Cases of the window commands.
  void PostClose();
  void MinimizeWindow();

  CMainFrame* frame;
  CallLog callLog;
  CSettings settings;
  Surface surface;
  PointerRouter router;
  bool initialised = false;
  bool destroyed = false;
  bool facePaintPending = true;
};

}  // namespace quimbo

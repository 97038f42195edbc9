/*
 * Runs the player's face as a child widget of the frame, set up and torn down by two ordered
 * tables of steps. Button commands, pointer events and a 300 ms timer bring control in; commands
 * and pointer events also wake the timer, which stops itself when timerRest finds nothing left to
 * follow. Drawing goes to an off-screen surface that paintEvent copies to the window:
 * InvalidateFace asks for the whole face again, PresentChanges only for what changed.
 * OnInitialUpdate has to run before the view is used, since the constructor creates neither the
 * players nor the buttons.
 */
#include "app/pelorix_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <cstdlib>
#include <ctime>
#include <utility>

#include "app/main_frame.h"
#include "app/window_shape.h"
#include "face/dispatch.h"
#include "face/face_accessible.h"
#include "face/face_button.h"
#include "face/tooltip.h"
#include "platform/system/system.h"
#include "playback/media_player2.h"
#include "playback/video_window.h"

namespace quimbo {

namespace {

// The margin is taken off on both sides: 320 - 2 * 3 = 314 wide, and 285 - 2 * 3 = 279 high.
constexpr int kViewWidth = kFrameWidth - 2 * kFaceOffset;
constexpr int kViewHeight = kFrameHeight - 2 * kFaceOffset;
constexpr int kTimerPeriodMs = 300;

// A sans-serif font whose cell (ascent + descent) is about cellHeight pixels.
QFont CellFont(int cellHeight, QFont::Weight weight) {
  QFont font;
  font.setStyleHint(QFont::SansSerif);
  font.setFamilies({QStringLiteral("Sans Serif")});
  // Divides by 1.16, the assumed ratio of cell to pixel size, and rounds to nearest, 58 being half
  // of 116. A cell of 10 gives 1058 / 116 = 9 and one of 15 gives 1558 / 116 = 13. The lower bound
  // of 1 is there because Qt takes no pixel size of zero or less.
  font.setPixelSize(std::max(1, (cellHeight * 100 + 58) / 116));
  font.setWeight(weight);
  return font;
}

}  // namespace

CPelorixView::CPelorixView(CMainFrame* owner, CallLog log)
    : QWidget(owner), frame(owner), callLog(std::move(log)), surface(QSize(kViewWidth, kViewHeight)) {
  setGeometry(kFaceOffset, kFaceOffset, kViewWidth, kViewHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // drags go on with no button held, until a release over the view
  setAcceptDrops(true);
  // The keys work while the face has focus; it takes it when clicked, and has it at start.
  setFocusPolicy(Qt::StrongFocus);
  setFocus();
  BindCommands();
  BindMixerContext();
  // The desktop's commands and a second start's hand-off change the face as a click does.
  desktopPlayer.onCommand = [this] { WakeTimer(TimerRest::Event::kDesktop); };
  itemPlayer.UseLoading(workerLoading);
}

// The tear-down has to run here, while the members and child widgets still exist; the QWidget base
// deletes the remaining children later.
CPelorixView::~CPelorixView() { OnDestroy(); }

void CPelorixView::SetSearchFolders(const QStringList& bundleFolders, const QStringList& skinFileFolders) {
  languageBundleFolders = bundleFolders;
  skinFolders = skinFileFolders;
}

CFaceButton* CPelorixView::FaceButton(uint32_t id) const {
  // The lower bound is tested first, because the unsigned subtraction would wrap for a smaller id.
  // The index is the id's distance from ID_BTN_POWER, so ButtonLayout has to keep the order of the
  // ids. The result is also null once DeleteFaceButtons has run.
  return id >= uint32_t(ID_BTN_POWER) && id - uint32_t(ID_BTN_POWER) < faceButtons.size() ? faceButtons[id - ID_BTN_POWER]
                                                                                            : nullptr;
}

// ---- Start-up and tear-down: the steps in their order ---------------------------------------

const std::array<CPelorixView::Step, 25> CPelorixView::kStartUpSteps{{
    // The measuring player: never shown, never plays.
    {"FormViewInitialUpdate", [](CPelorixView& v) { v.durationProbe = std::make_unique<CMediaPlayer2>(); }},
    {"SetProgramDir", [](CPelorixView& v) { v.programDir = system::ProgramDir(); }},
    {"RemoveClientEdge", nullptr},  // the frame draws its own edge
    {"SelectResourceModule", [](CPelorixView& v) { v.SelectResourceModule(); }},
    {"SetDeviceStartValues", [](CPelorixView& v) { v.SetDeviceStartValues(); }},
    {"CreateMediaPlayer", [](CPelorixView& v) { v.CreateMediaPlayer(); }},
    {"CreateToolTip", [](CPelorixView& v) { v.tooltip = new CToolTipControl(&v); }},
    {"CreateFaceButtons", [](CPelorixView& v) { v.CreateFaceButtons(); }},
    {"SetHotZones", [](CPelorixView& v) { v.SetHotZones(); }},
    {"PointToolTipsAtModule", [](CPelorixView& v) { v.PointToolTipsAtModule(); }},
    {"ActivateToolTip", [](CPelorixView& v) { v.ActivateToolTip(); }},
    {"CreateFonts", [](CPelorixView& v) { v.CreateFonts(); }},
    {"SetPanelStartValues", [](CPelorixView& v) { v.SetPanelStartValues(); }},
    {"SeedRandom", [](CPelorixView&) { std::srand(static_cast<unsigned>(std::time(nullptr))); }},
    {"SetProbeAutoStart", [](CPelorixView& v) { v.durationProbe->SetAutoStart(false); }},
    {"ReadPlatformVersion", nullptr},  // every platform here has window regions
    {"DiscoverMixer", [](CPelorixView& v) { v.mixerReady = v.mixerSliders.DiscoverMixer(); }},
    {"EmptySkinFile", [](CPelorixView& v) { v.skinMenu.Skin().file.clear(); }},
    {"ApplyVoiceLine", [](CPelorixView& v) { v.effects.ApplyVoiceLine(); }},
    {"StartTimer", [](CPelorixView& v) {
       v.timerId = v.startTimer(kTimerPeriodMs);
       v.timerRest.Started();
     }},
    {"SetRegion", [](CPelorixView& v) { v.frame->SetWindowRegion(CMainFrame::ShapeRegion()); }},
    {"LoadSettings", [](CPelorixView& v) { v.LoadSettings(); }},
    {"DropMissingSkinFile", [](CPelorixView& v) { v.skinMenu.DropMissingSkinFile(); }},
    {"ClampWindowPosition", [](CPelorixView& v) { v.frame->ClampStartPosition(system::ScreenSize()); }},
    {"PlaceWindow", [](CPelorixView& v) { v.PlaceWindow(); }},
}};

// The order matters: the settings are saved while the panels and the mixer are still up, the
// language bundle is released only after the buttons and the tooltip that use it are gone, and the
// timer and the loading worker stop before the players are deleted.
const std::array<CPelorixView::Step, 11> CPelorixView::kTearDownSteps{{
    {"StopCdDevice", [](CPelorixView& v) { v.StopCdDevice(); }},
    {"SaveSettings", [](CPelorixView& v) { v.SaveSettings(); }},
    {"DefaultDestroy", nullptr},  // the widgets go with their parents
    {"DeleteFaceButtons", [](CPelorixView& v) { v.DeleteFaceButtons(); }},
    {"DeleteToolTip", [](CPelorixView& v) { delete std::exchange(v.tooltip, nullptr); }},
    {"CloseWaveDevice", [](CPelorixView& v) { v.recorderPanel.CloseWaveDevice(); }},
    {"ReleaseResourceModule", [](CPelorixView& v) { v.ReleaseResourceModule(); }},
    {"CloseMixer", [](CPelorixView& v) { v.mixerSliders.CloseMixer(); }},
    {"StopTimer", [](CPelorixView& v) {
       // The id is 0 while the timer rests, and then there is no timer to kill.
       if (v.timerId != 0) v.killTimer(v.timerId);
       v.timerId = 0;
       v.timerRest.Stopped();
     }},
    {"ClearItems", [](CPelorixView& v) {
       v.workerLoading.Cancel();  // nothing joins the list, or starts, after this
       v.playlistPanel.ClearItems();
     }},
    {"DeleteMediaPlayer", [](CPelorixView& v) { v.DeleteMediaPlayer(); }},
}};

void CPelorixView::OnInitialUpdate() {
  if (initialised) return;
  // Set before the steps run, so that a call coming back in from one of them does nothing.
  initialised = true;
  RunSteps(kStartUpSteps);
}

void CPelorixView::OnDestroy() {
  // A view that was never initialised has nothing to tear down, and must not save settings it
  // never loaded.
  if (!initialised || destroyed) return;
  destroyed = true;
  RunSteps(kTearDownSteps);
}

void CPelorixView::SelectResourceModule() {
  resourceModule = ResourceModule::Program();
  // The program's own resources stand unless a bundle is found. The skin gets the same module, and
  // this step comes before CreateFaceButtons because the buttons are built on that skin.
  if (std::optional<ResourceModule> language = SelectInterfaceLanguage()) resourceModule = *language;
  skinMenu.Skin().module = resourceModule;
}

void CPelorixView::SetDeviceStartValues() {
  player.cdMode = false;
  player.cdPaused = false;
  mixerDevice.environment = -2;
  cdPoller.cdTracksListed = false;  // the player's CD device starts closed
  // The driver's notification is routed to this view, so it must not arrive after the view is
  // gone.
  cdDriver.onNotify = [this](uint32_t code, uint32_t deviceId) { OnMciNotify(code, deviceId); };
}

void CPelorixView::CreateMediaPlayer() {
  mediaPlayer = std::make_unique<CMediaPlayer2>();
  // Both callbacks wake the timer before the transport acts, since the pass may be resting when
  // the player reports and the face has to follow what comes next.
  mediaPlayer->onEndOfStream = [this](int32_t) {
    WakeTimer(TimerRest::Event::kDeviceNotification);
    Trace("OnEndOfStream");
    transport.OnEndOfStream();
  };
  mediaPlayer->onAdvance = [this] {
    WakeTimer(TimerRest::Event::kDeviceNotification);
    transport.OnAdvance();
  };
  // The picture window; hidden while the display strip shows (the face paint hides it).
  mediaPlayerWindow = new VideoWindow(*mediaPlayer, this);
  mediaPlayerWindow->setObjectName(QStringLiteral("mediaPlayerWindow"));
  mediaPlayerWindow->setGeometry(region::MediaPicture.x, region::MediaPicture.y, region::MediaPicture.w,
                                 region::MediaPicture.h);
  mediaPlayerWindow->hide();
  mediaPlayer->SetShowControls(false);
  mediaPlayer->SetSendWarningEvents(false);
  mediaPlayer->SetSendErrorEvents(false);
}

void CPelorixView::CreateFaceButtons() {
  for (size_t i = 0; i < ButtonLayout.size(); ++i) {
    const ButtonRow& row = ButtonLayout[i];
    auto* button = new CFaceButton(row, skinMenu.Skin(), this, [this](uint32_t word) { OnCommand(word); });
    button->show();
    faceButtons[i] = button;
    if (tooltip) {
      // Tool and text share one number, kTooltipFirst plus the button's index, so the tip texts
      // have to follow the order of ButtonLayout. The tools start with the program's own texts;
      // PointToolTipsAtModule redirects them when a bundle serves.
      tooltip->AddTool(button, kTooltipFirst + int(i), QRect(0, 0, row.w, row.h), kTooltipFirst + int(i),
                       ResourceModule::Program());
    }
  }
}

namespace {
// The zone's right and bottom edges lie just outside it, while a QRect made from two corners
// includes both. A zone from left 10 to right 20 thus covers pixels 10 to 19, a width of 10.
QRect ZoneRect(const HotZone& z) { return QRect(QPoint(z.left, z.top), QPoint(z.right - 1, z.bottom - 1)); }
// The zone tools in registration order: volume, key, seek, playlist scrollbar.
constexpr std::array<std::pair<int, int>, 4> kZoneTools{{
    {kZoneVolume, kTooltipVolumeZone},
    {kZoneKey, kTooltipKeyZone},
    {kZoneSeek, kTooltipSeekZone},
    {kZoneScrollbar, kTooltipScrollbarZone},
}};
}  // namespace

void CPelorixView::SetHotZones() {
  // Copied before the tooltip test, so the zones are set even when there is no tooltip to register
  // them with.
  hotZones = kHotZones;
  if (!tooltip) return;
  for (const auto& [zone, textId] : kZoneTools) {
    tooltip->AddTool(this, textId, ZoneRect(hotZones[size_t(zone)]), textId, ResourceModule::Program());
  }
}

void CPelorixView::PointToolTipsAtModule() {
  // The tools were registered with the program's module, so without a bundle there is nothing to
  // change.
  if (resourceModule.IsProgram() || !tooltip) return;
  for (size_t i = 0; i < faceButtons.size(); ++i) {
    if (faceButtons[i]) tooltip->SetToolModule(faceButtons[i], kTooltipFirst + int(i), resourceModule);
  }
  for (const auto& [zone, textId] : kZoneTools) tooltip->SetToolModule(this, textId, resourceModule);
}

void CPelorixView::ActivateToolTip() {
  if (!tooltip) return;
  tooltip->Activate(true);
  // The same texts name the buttons and zones for a screen reader.
  for (size_t i = 0; i < faceButtons.size(); ++i) NameAccessibly(faceButtons[i], tooltip->ToolText(faceButtons[i], kTooltipFirst + int(i)));
  std::vector<AccessibleZone> zones;
  for (const auto& [zone, textId] : kZoneTools) {
    const QAccessible::Role role = zone == kZoneScrollbar ? QAccessible::ScrollBar : QAccessible::Slider;
    // The text is looked up at each request, not stored. The QPointer turns null when the
    // tear-down deletes the tooltip, and a late request then gets an empty name instead of reading
    // a deleted object.
    zones.push_back({ZoneRect(hotZones[size_t(zone)]), role, [tips = QPointer<CToolTipControl>(tooltip), this, id = textId] {
                       return tips ? tips->ToolText(this, id) : QString();
                     }});
  }
  SetAccessibleZones(this, std::move(zones));
}

void CPelorixView::CreateFonts() {
  fonts.statusFont = CellFont(10, QFont::Thin);
  fonts.panelFont = CellFont(11, QFont::Normal);
  fonts.titleFont = CellFont(15, QFont::Normal);
}

// This has to stay ahead of LoadSettings in the start-up table; run later, it would reset whatever
// that step had put into these fields.
void CPelorixView::SetPanelStartValues() {
  router.dragMode = DragMode::kNone;
  playlist.topIndex = 0;
  playlist.currentIndex = 0;
  playlist.selectedIndex = -1;
  playlist.restartFromFirst = false;
  player.videoHidden = true;
  recorderPanel.state.recorded = false;
  timeDisplay.displayRefresh = false;
  mixerDevice.keyShift = 0;
}

void CPelorixView::PlaceWindow() {
  // The position has already been brought onto the screen by the ClampWindowPosition step, which
  // must therefore come first.
  frame->move(frame->StartPosition().x, frame->StartPosition().y);
  frame->show();
  frame->raise();
}

void CPelorixView::StopCdDevice() {
  // Device id 0 means that no CD device is open, so nothing is closed or traced.
  if (cdAudio.DeviceId() == 0) return;
  Trace("CloseCdDevice");
  cdAudio.CloseCdDevice();
}

void CPelorixView::DeleteFaceButtons() {
  // Each slot is nulled as its button goes, so FaceButton cannot hand out a dangling pointer
  // afterwards.
  for (CFaceButton*& button : faceButtons) delete std::exchange(button, nullptr);
}

void CPelorixView::ReleaseResourceModule() {
  if (resourceModule.IsProgram()) return;
  // The skin is pointed back at the program's module before the bundle is released, so that it is
  // not left with a module that has gone. Once resourceModule is the program's too, a second call
  // returns at the first test.
  skinMenu.Skin().module = ResourceModule::Program();
  resourceModule.Release();
  resourceModule = ResourceModule::Program();
}

void CPelorixView::DeleteMediaPlayer() {
  // The picture window was built on the media player, so it has to go first.
  delete std::exchange(mediaPlayerWindow, nullptr);
  mediaPlayer.reset();
  durationProbe.reset();
}

// ---- Commands -------------------------------------------------------------------------------

void CPelorixView::OnCommand(uint32_t word) {
  // Woken before the command as well as after it, so the pass is already running if the command
  // opens a dialog with its own event loop.
  WakeTimer(TimerRest::Event::kCommand);
  commands.Dispatch(word, [this](std::string_view name) { Trace(name); });
  // What the command changed (a row removed, the list cleared or loaded) may no longer be what the
  // player has queued; the engine may already be reading into it, so the next pass is too late.
  transport.KeepQueue();
  // A command's dialog runs the event loop, where the pass may rest before the choice is made.
  WakeTimer(TimerRest::Event::kCommand);
}

// The window commands' cases (the command table names them in the call log).
void CPelorixView::PostClose() {
  // Queued, because this is called from inside Dispatch: the frame closes from the event loop and
  // not under the command that is still running.
  QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

void CPelorixView::MinimizeWindow() {
  frame->showMinimized();
}

// ---- Drawing --------------------------------------------------------------------------------

SkinAtlas CPelorixView::LoadAtlas() const { return skinMenu.Skin().Atlas(); }

void CPelorixView::InvalidateFace() {
  // Only notes that the face is stale; the blit waits for the next paintEvent, so several calls in
  // a row cost one repaint.
  facePaintPending = true;
  update(FaceRect.x, FaceRect.y, FaceRect.w, FaceRect.h);
}

void CPelorixView::FacePaint() {
  const SkinAtlas atlas = LoadAtlas();
  surface.Blit(atlas, QRect(FaceRect.x, FaceRect.y, FaceRect.w, FaceRect.h), QPoint(0, 0));
  // Hides the picture window but never shows it; that is left to the code that clears videoHidden.
  if (player.videoHidden && mediaPlayerWindow) mediaPlayerWindow->hide();
  // The measuring player has no window to hide.
}

void CPelorixView::paintEvent(QPaintEvent* event) {
  if (facePaintPending) {
    facePaintPending = false;
    FacePaint();
    // The dirty region is dropped on purpose: InvalidateFace has already asked for the whole face,
    // and keeping it would make the next PresentChanges paint the same area again.
    surface.TakeDirty();
  }
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  // Surface and view share the same coordinates, so each exposed rectangle is copied from the same
  // place in the image. Source mode replaces the pixels instead of blending them, as an opaque
  // widget needs.
  for (const QRect& r : event->region()) p.drawImage(r.topLeft(), surface.Image(), r);
}

void CPelorixView::PresentChanges() {
  // Taking the region also empties it, so each change is sent to the window once.
  const QRegion changed = surface.TakeDirty();
  if (!changed.isEmpty()) update(changed);
}

void CPelorixView::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timerId) {
    QWidget::timerEvent(event);
    return;
  }
  OnTimer();
  // True means that the timer may rest. Its id is set to 0 as it is killed, which is how the other
  // methods know that none is running.
  if (!timerRest.AfterPass(PassState())) return;
  killTimer(std::exchange(timerId, 0));
  // A title longer than the strip rests at its start, whole from its first letter.
  if (timeDisplay.titleScroll != 0) {
    // No tick will follow to redraw the strip, so one more pass is run by hand after the scroll is
    // reset.
    timeDisplay.titleScroll = 0;
    OnTimer();
  }
}

TimerRest::PassState CPelorixView::PassState() {
  TimerRest::PassState s;
  // The player is tested for null, and the CD device is asked for its mode only when one is open.
  s.playing = (mediaPlayer && mediaPlayer->GetPlayState() == PlayState::kPlaying) ||
              (cdAudio.DeviceId() != 0 && cdAudio.QueryCdMode() == kMciModePlay);
  s.recording = recorderPanel.state.waveDeviceId != 0;
  s.cdPolling = cdPoller.checkAudioCd;
  s.controlHeld = router.dragMode != DragMode::kNone;
  s.timed = player.cannotPlayPasses > 0;  // the title strip's notice goes after its passes
  return s;
}

void CPelorixView::WakeTimer(TimerRest::Event event) {
  // Wake must answer true only while no timer runs. A second timer would overwrite timerId, and
  // the first would tick on with nobody able to kill it.
  if (timerRest.Wake(event)) timerId = startTimer(kTimerPeriodMs);
}

// ---- Pointer --------------------------------------------------------------------------------

bool CPelorixView::IsOverView(QPoint point) const {
  if (!rect().contains(point)) return false;
  const QRegion outline = frame->mask();
  // The mask is in frame coordinates, so the point is shifted by the margin: view point (0, 0) is
  // frame point (3, 3). An empty mask means that none is set, and then the rectangle alone
  // decides.
  if (!outline.isEmpty() && !outline.contains(point + QPoint(kFaceOffset, kFaceOffset))) return false;
  // A visible child at this point, such as a button or the picture window, covers the face there.
  return childAt(point) == nullptr;
}

void CPelorixView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  WakeTimer(TimerRest::Event::kPointer);
  const QPoint p = event->position().toPoint();
  event->accept();
  // The router takes view coordinates and answers false when the press hit nothing of its own; the
  // frame then moves the window, and needs the global point because the view moves along with it.
  if (!router.Press(p.x(), p.y())) frame->OnLButtonDown(event->globalPosition().toPoint());
}

void CPelorixView::mouseMoveEvent(QMouseEvent* event) {
  WakeTimer(TimerRest::Event::kPointer);
  const QPoint p = event->position().toPoint();
  // No button state is tested, since a drag may go on with none held. Moves over a child or
  // outside the outline do not reach the router, so the dragged control stays where it was.
  if (IsOverView(p)) router.Move(p.x(), p.y());
  QWidget::mouseMoveEvent(event);
}

void CPelorixView::mouseReleaseEvent(QMouseEvent* event) {
  WakeTimer(TimerRest::Event::kPointer);
  const QPoint p = event->position().toPoint();
  // A release outside the face is not passed on, and a drag in progress therefore continues until
  // one comes over it.
  if (event->button() == Qt::LeftButton && IsOverView(p)) router.Release(p.x(), p.y());
  QWidget::mouseReleaseEvent(event);
}

void CPelorixView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Other buttons get Qt's default handling and neither wake the timer nor reach the router.
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  WakeTimer(TimerRest::Event::kPointer);
  // The second press of a double-click is only this: no zone test, no window move.
  const QPoint p = event->position().toPoint();
  event->accept();
  router.DoubleClick(p.x(), p.y());
}

}  // namespace quimbo

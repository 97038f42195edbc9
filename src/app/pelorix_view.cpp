#include "app/pelorix_view.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <cstdlib>
#include <ctime>

#include "app/main_frame.h"
#include "app/placement.h"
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

constexpr int kViewWidth = kFrameWidth - 2 * kFaceOffset;
constexpr int kViewHeight = kFrameHeight - 2 * kFaceOffset;
constexpr int kTimerPeriodMs = 300;

// A sans-serif font whose cell (ascent + descent) is about cellHeight pixels.
QFont CellFont(int cellHeight, QFont::Weight weight) {
  QFont font;
  font.setStyleHint(QFont::SansSerif);
  font.setFamilies({QStringLiteral("Sans Serif")});
  font.setPixelSize(std::max(1, (cellHeight * 100 + 58) / 116));
  font.setWeight(weight);
  return font;
}

}  // namespace

CPelorixView::CPelorixView(CMainFrame* owner, CallLog log)
    : QWidget(owner),
      router(*this, hotZones, mixerReady),
      frame(owner),
      callLog(std::move(log)),
      surface(QSize(kViewWidth, kViewHeight)) {
  setGeometry(kFaceOffset, kFaceOffset, kViewWidth, kViewHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // drags go on with no button held, until a release over the view
  setAcceptDrops(true);
  // The keys work while the face has focus; it takes it when clicked, and has it at start.
  setFocusPolicy(Qt::StrongFocus);
  setFocus();
  BindCommands();
  BindMixerContext();
}

CPelorixView::~CPelorixView() { OnDestroy(); }

// ---- Start-up -------------------------------------------------------------------------------

void CPelorixView::OnInitialUpdate() {
  if (initialised) return;
  initialised = true;
  FormViewInitialUpdate();   // 1
  SetProgramDir();           // 2
  RemoveClientEdge();        // 3
  SelectResourceModule();    // 4
  SetDeviceStartValues();    // 5
  CreateMediaPlayer();       // 6
  CreateToolTip();           // 7
  CreateFaceButtons();       // 8
  SetHotZones();             // 9
  PointToolTipsAtModule();   // 10
  ActivateToolTip();         // 11
  CreateFonts();             // 12
  SetPanelStartValues();     // 13
  SeedRandom();              // 14
  SetProbeAutoStart();       // 15
  ReadPlatformVersion();     // 16
  mixerReady = DiscoverMixer();  // 17
  EmptySkinFile();           // 18
  ApplyVoiceLine();          // 19
  StartTimer();              // 20
  SetRegion();               // 21
  LoadSettings();            // 22
  DropMissingSkinFile();     // 23
  ClampWindowPosition();     // 24
  PlaceWindow();             // 25
}

void CPelorixView::FormViewInitialUpdate() {
  Trace("FormViewInitialUpdate");
  // The measuring player: never shown, never plays.
  durationProbe = std::make_unique<CMediaPlayer2>();
}

void CPelorixView::SetProgramDir() {
  Trace("SetProgramDir");
  programDir = system::ProgramDir();
}

void CPelorixView::RemoveClientEdge() { Trace("RemoveClientEdge"); }

void CPelorixView::SelectResourceModule() {
  Trace("SelectResourceModule");
  resourceModule = ResourceModule::Program();
  if (std::optional<ResourceModule> language = SelectInterfaceLanguage()) resourceModule = *language;
  buttonResourceModule = resourceModule;
}

void CPelorixView::SetDeviceStartValues() {
  Trace("SetDeviceStartValues");
  cdMode = false;
  cdPaused = false;
  environment = -2;
  cdPoller.cdTracksListed = false;  // the player's CD device starts closed
  cdDriver.onNotify = [this](uint32_t code, uint32_t deviceId) { OnMciNotify(code, deviceId); };
}

void CPelorixView::CreateMediaPlayer() {
  Trace("CreateMediaPlayer");
  mediaPlayer = std::make_unique<CMediaPlayer2>();
  mediaPlayer->onEndOfStream = [this](int32_t) { OnEndOfStream(); };
  // The picture window; hidden while videoHidden (the face paint hides it).
  mediaPlayerWindow = new VideoWindow(*mediaPlayer, this);
  mediaPlayerWindow->setObjectName(QStringLiteral("mediaPlayerWindow"));
  mediaPlayerWindow->setGeometry(region::MediaPicture.x, region::MediaPicture.y, region::MediaPicture.w,
                                 region::MediaPicture.h);
  mediaPlayerWindow->hide();
  mediaPlayer->SetShowControls(false);
  mediaPlayer->SetSendWarningEvents(false);
  mediaPlayer->SetSendErrorEvents(false);
}

void CPelorixView::CreateToolTip() {
  Trace("CreateToolTip");
  tooltip = new CToolTipControl(this);
}

void CPelorixView::CreateFaceButtons() {
  Trace("CreateFaceButtons");
  for (size_t i = 0; i < ButtonLayout.size(); ++i) {
    const ButtonRow& row = ButtonLayout[i];
    auto* button = new CFaceButton(row, this, [this](uint32_t word) { OnCommand(word); });
    button->show();
    faceButtons[i] = button;
    if (tooltip) {
      tooltip->AddTool(button, kTooltipFirst + int(i), QRect(0, 0, row.w, row.h), kTooltipFirst + int(i),
                       ResourceModule::Program());
    }
  }
}

namespace {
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
  Trace("SetHotZones");
  hotZones = kHotZones;
  if (!tooltip) return;
  for (const auto& [zone, textId] : kZoneTools) {
    tooltip->AddTool(this, textId, ZoneRect(hotZones[size_t(zone)]), textId, ResourceModule::Program());
  }
}

void CPelorixView::PointToolTipsAtModule() {
  Trace("PointToolTipsAtModule");
  if (resourceModule.IsProgram() || !tooltip) return;
  for (size_t i = 0; i < faceButtons.size(); ++i) {
    if (faceButtons[i]) tooltip->SetToolModule(faceButtons[i], kTooltipFirst + int(i), resourceModule);
  }
  for (const auto& [zone, textId] : kZoneTools) tooltip->SetToolModule(this, textId, resourceModule);
}

void CPelorixView::ActivateToolTip() {
  Trace("ActivateToolTip");
  if (!tooltip) return;
  tooltip->Activate(true);
  // The same texts name the buttons and zones for a screen reader.
  for (size_t i = 0; i < faceButtons.size(); ++i) NameAccessibly(faceButtons[i], tooltip->ToolText(faceButtons[i], kTooltipFirst + int(i)));
  std::vector<AccessibleZone> zones;
  for (const auto& [zone, textId] : kZoneTools) {
    const QAccessible::Role role = zone == kZoneScrollbar ? QAccessible::ScrollBar : QAccessible::Slider;
    zones.push_back({ZoneRect(hotZones[size_t(zone)]), role, [tips = QPointer<CToolTipControl>(tooltip), this, id = textId] {
                       return tips ? tips->ToolText(this, id) : QString();
                     }});
  }
  SetAccessibleZones(this, std::move(zones));
}

void CPelorixView::CreateFonts() {
  Trace("CreateFonts");
  fonts.statusFont = CellFont(10, QFont::Thin);
  fonts.panelFont = CellFont(11, QFont::Normal);
  fonts.titleFont = CellFont(15, QFont::Normal);
}

void CPelorixView::SetPanelStartValues() {
  Trace("SetPanelStartValues");
  dragMode = DragMode::kNone;
  topIndex = 0;
  currentIndex = 0;
  selectedIndex = -1;
  restartFromFirst = false;
  videoHidden = true;
  recorded = false;
  displayRefresh = false;
  keyShift = 0;
}

void CPelorixView::SeedRandom() {
  Trace("SeedRandom");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void CPelorixView::SetProbeAutoStart() {
  Trace("SetProbeAutoStart");
  durationProbe->SetAutoStart(false);
}

void CPelorixView::ReadPlatformVersion() {
  Trace("ReadPlatformVersion");
  oldestPlatform = false;
}

void CPelorixView::EmptySkinFile() {
  Trace("EmptySkinFile");
  skinFile.clear();
}

void CPelorixView::StartTimer() {
  Trace("StartTimer");
  timerId = startTimer(kTimerPeriodMs);
}

void CPelorixView::SetRegion() {
  Trace("SetRegion");
  if (!oldestPlatform) frame->SetWindowRegion(CMainFrame::ShapeRegion());
}

void CPelorixView::DropMissingSkinFile() {
  Trace("DropMissingSkinFile");
  if (skinFile.isEmpty() || !QFileInfo(skinFile).isFile()) skinFile.clear();
}

void CPelorixView::ClampWindowPosition() {
  Trace("ClampWindowPosition");
  const QSize screen = system::ScreenSize();
  const Position p = ClampPosition({positionX, positionY}, screen.width(), screen.height());
  positionX = p.x;
  positionY = p.y;
}

void CPelorixView::PlaceWindow() {
  Trace("PlaceWindow");
  frame->move(positionX, positionY);
  frame->show();
  frame->raise();
}

// ---- Tear-down ------------------------------------------------------------------------------

void CPelorixView::OnDestroy() {
  if (!initialised || destroyed) return;
  destroyed = true;
  StopCdDevice();           // 1
  SaveSettings();           // 2
  DefaultDestroy();         // 3
  DeleteFaceButtons();      // 4
  DeleteToolTip();          // 5
  CloseWaveDevice();        // 6
  ReleaseResourceModule();  // 7
  CloseMixer();             // 8
  StopTimer();              // 9
  ClearItems();             // 10
  DeleteMediaPlayer();      // 11
}

void CPelorixView::StopCdDevice() {
  Trace("StopCdDevice");
  if (cdAudio.DeviceId() != 0) CloseCdDevice();
}

void CPelorixView::DefaultDestroy() { Trace("DefaultDestroy"); }

void CPelorixView::DeleteFaceButtons() {
  Trace("DeleteFaceButtons");
  for (CFaceButton*& button : faceButtons) {
    delete button;
    button = nullptr;
  }
}

void CPelorixView::DeleteToolTip() {
  Trace("DeleteToolTip");
  delete tooltip;
  tooltip = nullptr;
}

void CPelorixView::CloseWaveDevice() {
  Trace("CloseWaveDevice");
  recorderPanel.CloseWaveDevice();
}

void CPelorixView::ReleaseResourceModule() {
  Trace("ReleaseResourceModule");
  if (resourceModule.IsProgram()) return;
  buttonResourceModule = ResourceModule::Program();
  resourceModule.Release();
  resourceModule = ResourceModule::Program();
}

void CPelorixView::StopTimer() {
  Trace("StopTimer");
  if (timerId != 0) killTimer(timerId);
  timerId = 0;
}

void CPelorixView::DeleteMediaPlayer() {
  Trace("DeleteMediaPlayer");
  delete mediaPlayerWindow;
  mediaPlayerWindow = nullptr;
  mediaPlayer.reset();
  durationProbe.reset();
}

// ---- Commands -------------------------------------------------------------------------------

void CPelorixView::OnCommand(uint32_t word) {
  // Prepared for every command: the skin file pattern and the play state the Play and Pause
  // cases decide on.
  skinSearchPattern = programDir + QStringLiteral("/*.bmp");
  commandPlayState = mediaPlayer ? mediaPlayer->GetPlayState() : PlayState::kNothingOpen;

  commands.Dispatch(word, [this](std::string_view name) { Trace(name); });
}

// The window commands' cases (the command table names them in the call log).
void CPelorixView::PostClose() {
  QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

void CPelorixView::MinimizeWindow() {
  frame->showMinimized();
}

// ---- Drawing --------------------------------------------------------------------------------

SkinAtlas CPelorixView::LoadAtlas() const { return quimbo::LoadAtlas(skinFile, resourceModule); }

void CPelorixView::InvalidateFace() {
  facePaintPending = true;
  update(FaceRect.x, FaceRect.y, FaceRect.w, FaceRect.h);
}

void CPelorixView::FacePaint() {
  const SkinAtlas atlas = LoadAtlas();
  surface.Blit(atlas, QRect(FaceRect.x, FaceRect.y, FaceRect.w, FaceRect.h), QPoint(0, 0));
  if (videoHidden && mediaPlayerWindow) mediaPlayerWindow->hide();
  // The measuring player has no window to hide.
}

void CPelorixView::paintEvent(QPaintEvent* event) {
  if (facePaintPending) {
    facePaintPending = false;
    FacePaint();
    surface.TakeDirty();
  }
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& r : event->region()) p.drawImage(r.topLeft(), surface.Image(), r);
}

void CPelorixView::PresentChanges() {
  const QRegion changed = surface.TakeDirty();
  if (!changed.isEmpty()) update(changed);
}

void CPelorixView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId) OnTimer();
  else QWidget::timerEvent(event);
}

// ---- Pointer --------------------------------------------------------------------------------

bool CPelorixView::IsOverView(QPoint point) const {
  if (!rect().contains(point)) return false;
  const QRegion outline = frame->mask();
  if (!outline.isEmpty() && !outline.contains(point + QPoint(kFaceOffset, kFaceOffset))) return false;
  return childAt(point) == nullptr;
}

void CPelorixView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  event->accept();
  if (!router.Press(p.x(), p.y())) frame->OnLButtonDown(event->globalPosition().toPoint());
}

void CPelorixView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (IsOverView(p)) router.Move(p.x(), p.y());
  QWidget::mouseMoveEvent(event);
}

void CPelorixView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && IsOverView(p)) router.Release(p.x(), p.y());
  QWidget::mouseReleaseEvent(event);
}

void CPelorixView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  // The second press of a double-click is only this: no zone test, no window move.
  const QPoint p = event->position().toPoint();
  event->accept();
  router.DoubleClick(p.x(), p.y());
}

}  // namespace quimbo

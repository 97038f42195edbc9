// The recorder with a fake wave device: the attributes dialog built from dialog 140, the six
// commands, the save that never destroys an existing file, and the panel's digits and format.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <functional>
#include <sstream>

#include "face/layout.h"
#include "fake_wave_device.h"
#include "recorder/attribute_dialog.h"
#include "recorder/recorder_panel.h"
#include "platform/profile/profile.h"
#include "recorder/wave_format.h"

namespace quimbo {
namespace {

using Calls = std::vector<std::string>;

// One message raised through a warn callback, kept so that a test can check how many came and what
// they said.
struct Warning {
  QString text, caption;
};

// Holds both sides of the recorder's host interface. A test sets answer, dialogAction or the
// device's flags before a call and reads asked, warnings, launched and the device's calls after
// it. The callbacks capture this fixture and the host points at its device, so a panel must not
// outlive it; the tests keep their panels as locals.
class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Only the path is set. No file exists there until something saves, so each test starts
    // without stored choices.
    settings = dir.filePath("quimbo.ini").toStdString();
  }
  RecorderPanel::Host MakeHost() {
    RecorderPanel::Host h;
    h.settingsPath = [this] { return settings; };
    h.device = &device;
    h.askSavePath = [this](QWidget*) {
      // Counting the questions lets a test prove that a save ended before the user was asked for a
      // path.
      ++asked;
      return answer;
    };
    h.warn = [this](QWidget*, const QString& text, const QString& caption) { warnings.push_back({text, caption}); };
    h.launch = [this](const QString& program, const QStringList& arguments) {
      // The program comes first and its arguments follow, so a single comparison also shows that
      // there were no extra arguments.
      launched = QStringList{program} + arguments;
      return true;
    };
    // The dialog as the user leaves it: dialogAction gets the open dialog, and it is closed.
    h.runDialog = [this](QDialog* d) {
      // The cast is unchecked: it holds only while the attributes dialog is the one dialog run
      // through this hook.
      if (dialogAction) dialogAction(*static_cast<CAttributeDialog*>(d));
      d->close();
      // No event loop runs in these tests, so deferred deletions are delivered by hand. A dialog
      // that deletes itself on close is then gone before the hook returns.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    return h;
  }
  // Returns the file's raw text, so a comparison covers the order of the keys and the line ends
  // too. A missing file gives empty text.
  std::string Settings() const {
    std::ifstream in(settings);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  QTemporaryDir dir;
  std::string settings;
  FakeWaveDevice device;
  int asked = 0;
  QString answer;
  std::vector<Warning> warnings;
  QStringList launched;
  std::function<void(CAttributeDialog&)> dialogAction;
};

TEST_F(Recorder, TheDialogStartsFromTheStoredChoicesOrTheDefaults) {
  RecorderState state;
  CAttributeDialog::Host host{&state, &device, settings, {}};
  {
    CAttributeDialog d(AttributeDialogTemplate(ResourceModule::Program()), host, nullptr);
    EXPECT_EQ(d.windowTitle(), "Attribute");
    for (int id : {kRate44100, kSize16, kStereo}) EXPECT_TRUE(d.Button(id)->isChecked()) << id;
    for (int id : {kRate11025, kRate22050, kRateUser, kSize8, kMono}) EXPECT_FALSE(d.Button(id)->isChecked()) << id;
    EXPECT_EQ(d.Button(kRateUser)->text(), "User Define:");
    EXPECT_EQ(d.Button(2)->text(), "Cancel");
    EXPECT_TRUE(d.UserRateEdit()->text().isEmpty());
  }
  // The defaults reach the state although OK was not pressed.
  EXPECT_EQ(state.rateChoice, kRate44100);
  EXPECT_EQ(state.sizeChoice, kSize16);
  EXPECT_EQ(state.channelChoice, kStereo);

  // The state still holds the choices from the first dialog, so the second one shows that the
  // stored file wins over them.
  ASSERT_TRUE(SaveRecordingChoices({kRate22050, kSize8, kMono}, settings));
  CAttributeDialog d(AttributeDialogTemplate(ResourceModule::Program()), host, nullptr);
  for (int id : {kRate22050, kSize8, kMono}) EXPECT_TRUE(d.Button(id)->isChecked()) << id;
  EXPECT_FALSE(d.Button(kRate44100)->isChecked());
}

TEST_F(Recorder, UserRatesAreCheckedOnOk) {
  // The text is in kilohertz and the last column is the rate the device gets in hertz. "48.0001"
  // is 48000.1 Hz and is accepted as 48000, while "7.999" gives 7999 and falls below the 8000 Hz
  // limit.
  const std::tuple<const char*, bool, int> cases[] = {
      {"32", true, 32000}, {"48.0001", true, 48000}, {"7.999", false, 0}, {"", false, 0}, {"abc", false, 0},
  };
  for (const auto& [text, accepted, hz] : cases) {
    // Each row gets a fresh state, but the device is shared and keeps the format of the last
    // accepted row. The format is therefore compared only for accepted rows.
    RecorderState state;
    warnings.clear();
    CAttributeDialog::Host host{&state, &device, settings, [this](QWidget*, const QString& t, const QString& c) {
                                  warnings.push_back({t, c});
                                }};
    CAttributeDialog d(AttributeDialogTemplate(ResourceModule::Program()), host, nullptr);
    d.Button(kRateUser)->click();
    d.Button(kSize8)->click();
    d.Button(kMono)->click();
    d.UserRateEdit()->setText(QString::fromLatin1(text));
    d.Button(1)->click();  // OK
    EXPECT_EQ(d.result() == QDialog::Accepted, accepted) << text;
    if (accepted) {
      EXPECT_TRUE(warnings.empty());
      // The fields are channels, rate, bits, bytes per second and block size. One 8-bit channel
      // takes one byte per sample, so bytes per second equals the rate.
      EXPECT_EQ(device.format, (WaveFormat{1, hz, 8, hz, 1})) << text;
      EXPECT_NE(state.waveDeviceId, 0);
      EXPECT_TRUE(state.formatShown);
    } else {
      ASSERT_EQ(warnings.size(), 1u) << text;
      EXPECT_EQ(warnings[0].text, "Invalid Sampling Rate!");
      EXPECT_EQ(warnings[0].caption, "ERROR");
      EXPECT_EQ(state.waveDeviceId, 0) << "no device opened while the rate is wrong";
    }
  }
}

TEST_F(Recorder, TheEditCountsOnlyForTheUserDefinedRate) {
  RecorderState state;
  CAttributeDialog d(AttributeDialogTemplate(ResourceModule::Program()), {&state, &device, settings, {}}, nullptr);
  // This text would be refused if the user-defined rate were chosen; with a fixed rate chosen it
  // must not stop OK.
  d.UserRateEdit()->setText("abc");
  d.Button(kRate11025)->click();
  d.Button(1)->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The untouched defaults are 16-bit stereo: 2 channels of 2 bytes make a block of 4, and 11025 *
  // 4 = 44100 bytes per second.
  EXPECT_EQ(device.format, (WaveFormat{2, 11025, 16, 44100, 4}));
  // OK stores the ids of the chosen buttons, not the rate, size and channel count themselves.
  EXPECT_EQ(Settings(), "[Recording]\nSampRate=1009\nSampSize=1015\nChannels=1017\n");
}

TEST_F(Recorder, CancelWritesNothingAndOpensNothing) {
  RecorderPanel panel(MakeHost());
  dialogAction = [](CAttributeDialog& d) {
    d.Button(kRate11025)->click();
    d.Button(2)->click();  // Cancel
  };
  // Set by hand to show that opening the dialog forgets the earlier take even when it is then
  // cancelled.
  panel.state.recorded = true;
  panel.OpenAttributeDialog();
  // No device was open, so there is not even a close among the calls.
  EXPECT_EQ(device.calls, Calls{});
  EXPECT_FALSE(panel.state.recorded);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(settings)));
  EXPECT_EQ(panel.state.waveDeviceId, 0);
}

TEST_F(Recorder, RecordStopRecordStopSaveKeepsOneRecordingAndSavesBesideTheTarget) {
  RecorderPanel panel(MakeHost());
  panel.SaveRecordedData();
  EXPECT_EQ(asked, 0) << "nothing recorded since start-up";
  dialogAction = [](CAttributeDialog& d) { d.Button(1)->click(); };
  panel.OpenAttributeDialog();
  ASSERT_NE(panel.state.waveDeviceId, 0);
  panel.SaveRecordedData();
  EXPECT_EQ(asked, 0) << "nothing recorded since the dialog";

  // Drops the calls made by the dialog, so the next comparison covers the takes alone.
  device.calls.clear();
  panel.StartRecording();
  panel.StopRecording();
  panel.StartRecording();
  panel.StopRecording();
  // Each take first seeks to the end, so the second one continues the first. Nothing is opened or
  // closed in between, which would start a new recording.
  EXPECT_EQ(device.calls, (Calls{"seek end", "record", "stop", "seek end", "record", "stop"})) << "Stop saves nothing";
  EXPECT_TRUE(panel.state.recorded);

  const QString target = dir.filePath("take.wav");
  {
    // The temporary stream closes at the end of the statement, so the old contents are on disk
    // before the save replaces them.
    std::ofstream(target.toStdString()) << "old take";
  }
  answer = target;
  panel.SaveRecordedData();
  EXPECT_EQ(asked, 1);
  // The device writes beside the target and renames (its safe writer: tests/platform/mci).
  EXPECT_EQ(device.savedTo, target.toStdString());
  // The wildcards on both sides and the hidden files are needed to catch a leftover temporary file
  // whose name is built around the target's.
  EXPECT_EQ(QDir(dir.path()).entryList({"*take.wav*"}, QDir::Files | QDir::Hidden), QStringList{"take.wav"}) << "nothing beside it";
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "RIFF new recording");
  EXPECT_TRUE(warnings.empty());

  device.calls.clear();
  panel.PlayRecording();
  // A take leaves the position at the end, so playing rewinds first.
  EXPECT_EQ(device.calls, (Calls{"seek start", "play"}));
  panel.OpenAttributeDialog();
  // Entries 0 and 1 are the seek and the play from above, which makes the close the dialog's first
  // request.
  EXPECT_EQ(device.calls.at(2), "close") << "a new dialog closes the device first";
  EXPECT_FALSE(panel.state.recorded);
}

TEST_F(Recorder, AFailedSaveLeavesTheOldFileAndSaysWhy) {
  RecorderPanel panel(MakeHost());
  dialogAction = [](CAttributeDialog& d) { d.Button(1)->click(); };
  panel.OpenAttributeDialog();
  panel.StartRecording();
  const QString target = dir.filePath("take.wav");
  std::ofstream(target.toStdString()) << "old take";

  device.saves = false;  // the disk is full
  // The fake fails here before it writes anything, so the old file can be lost only if the panel
  // itself touches it.
  EXPECT_FALSE(panel.SaveRecording(target));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].text.contains(target)) << qPrintable(warnings[0].text);
  EXPECT_TRUE(warnings[0].text.contains("No space left on device"));

  device.saves = true;  // the target is a folder: the rename fails
  const QString folder = dir.filePath("folder.wav");
  // The subfolder keeps the target folder from being empty, so it cannot be replaced by a file.
  ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
  EXPECT_FALSE(panel.SaveRecording(folder));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[1].text.contains(folder));

  // Read after both failures, so neither may have changed the earlier take.
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old take");
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.part-*"}, QDir::Files | QDir::Hidden).isEmpty()) << "no partial file left";
  EXPECT_TRUE(QDir(dir.path()).entryList({".*quimbo-new*"}, QDir::Files | QDir::Hidden).isEmpty()) << "no partial file left";
}

TEST_F(Recorder, TheInputSourcePanelStartsWithAnArgumentList) {
  RecorderPanel panel(MakeHost());
  // The hook records the program instead of starting it, so the value only has to name an existing
  // program.
  ASSERT_TRUE(profile::WritePrivateProfileStringA("Recording", "Input_Source_Program", "/bin/true", settings));
  panel.SelectInputSource();
  EXPECT_EQ(launched, QStringList{"/bin/true"});

  launched.clear();
  // The whole value is taken as one program name and not as a shell command line. No such file
  // exists, so the search moves on to the known mixers.
  ASSERT_TRUE(profile::WritePrivateProfileStringA("Recording", "Input_Source_Program", "/nonexistent/mixer; rm -rf ~", settings));
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir.path().toUtf8());  // neither pavucontrol nor pavucontrol-qt
  ::testing::internal::CaptureStderr();
  panel.SelectInputSource();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Restored before the checks, since the variable belongs to the whole process and later tests
  // use it.
  qputenv("PATH", path);
  EXPECT_TRUE(launched.isEmpty());
  EXPECT_NE(err.find("no recording-level panel"), std::string::npos) << err;
}

TEST_F(Recorder, ThePanelShowsMinutesSecondsAndTheFormat) {
  QImage atlas(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  // Red and green carry the low bytes of x and y, so cells less than 256 pixels apart differ and a
  // digit can be recognised by its pixels.
  for (int y = 0; y < atlas.height(); ++y)
    for (int x = 0; x < atlas.width(); ++x) atlas.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * 7 + y) & 0xFF));
  FaceFonts fonts;
  fonts.panelFont.setPixelSize(9);
  RecorderPanel panel(MakeHost());
  // Reads the display back by comparing each digit's place with the ten digit cells of the atlas.
  // A place that matches none gives -1.
  auto digitsShown = [&](Surface& surface) {
    std::vector<int> shown;
    for (const FaceRectXYWH& place : region::RecorderDigits) {
      const QImage got = surface.Image().copy(place.x, place.y, place.w, place.h);
      int found = -1;
      for (int d = 0; d < 10; ++d) {
        const FaceRectXYWH s = sprite::RecorderDigit(d);
        if (got == atlas.copy(s.x, s.y, s.w, s.h)) found = d;
      }
      shown.push_back(found);
    }
    return shown;
  };
  // Milliseconds are cut to whole seconds: 187900 gives 187, shown as 03:07. The display stops at
  // 99:59, so 6000000, which would be 100:00, shows the same as 5999999.
  const std::pair<int64_t, std::vector<int>> positions[] = {
      {187900, {0, 3, 0, 7}}, {0, {0, 0, 0, 0}}, {5999999, {9, 9, 5, 9}}, {6000000, {9, 9, 5, 9}}, {99999999, {9, 9, 5, 9}},
  };
  panel.state.waveDeviceId = 1;
  for (const auto& [ms, digits] : positions) {
    device.position = ms;
    // A new surface for each position, so digits from the previous one cannot pass for fresh ones.
    Surface surface(QSize(314, 279));
    panel.DrawRecorderPanel({atlas, surface, fonts});
    EXPECT_EQ(digitsShown(surface), digits) << ms << " ms";
  }

  // 8-bit mono at a user-defined 32 kHz: "M", " 8" and "32K" in red.
  panel.state.formatShown = true;
  panel.state.channels = 1, panel.state.bitsPerSample = 8, panel.state.sampleRate = 32000;
  Surface surface(QSize(314, 279));
  panel.DrawRecorderPanel({atlas, surface, fonts});
  Surface expected(QSize(314, 279));
  const QRect text(region::RecorderFormat.x, region::RecorderFormat.y, region::RecorderFormat.w, region::RecorderFormat.h);
  // The background goes first because the text is blended onto it.
  expected.Blit(atlas, text, text.topLeft());
  expected.TextOut(fonts.panelFont, QColor(255, 0, 0), text, QPoint(220, 210), "M");
  expected.TextOut(fonts.panelFont, QColor(255, 0, 0), text, QPoint(245, 210), " 8");
  expected.TextOut(fonts.panelFont, QColor(255, 0, 0), text, QPoint(265, 210), "32K");
  EXPECT_EQ(surface.Image().copy(text), expected.Image().copy(text));
  // Drawn again on the same surface: without a fresh background, the blended edges of the letters
  // would grow heavier with each pass.
  panel.DrawRecorderPanel({atlas, surface, fonts});
  EXPECT_EQ(surface.Image().copy(text), expected.Image().copy(text)) << "the same after another pass";
}

// The LED is lit from the record request until the take ends, by Stop or on its own; a skin drawn
// for the older band map (nothing in the lit LED's cell) keeps its own face there.
TEST_F(Recorder, TheLedIsLitWhileATakeRunsWhenTheSkinHasALitLed) {
  QImage atlas(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  for (int y = 0; y < atlas.height(); ++y)
    for (int x = 0; x < atlas.width(); ++x) atlas.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * 7 + y) & 0xFF));
  // The copy shares its pixels only until the first setPixel, so blacking out the cell below
  // leaves the atlas with its lit LED.
  QImage olderSkin = atlas;
  const FaceRectXYWH lit = sprite::RecorderLedLit, at = region::RecorderLed;
  for (int y = lit.y; y < lit.y + lit.h; ++y)
    for (int x = lit.x; x < lit.x + lit.w; ++x) olderSkin.setPixel(x, y, qRgb(0, 0, 0));
  FaceFonts fonts;
  RecorderPanel panel(MakeHost());
  panel.state.waveDeviceId = 1;
  for (const QImage* skin : {&atlas, &olderSkin}) {
    const QImage litImage = skin->copy(lit.x, lit.y, lit.w, lit.h), unlit = skin->copy(at.x, at.y, at.w, at.h);
    // The skin with an empty cell is expected to show its ordinary face even during a take.
    const QImage& whileRecording = skin == &atlas ? litImage : unlit;
    Surface surface(QSize(314, 279));
    // Draws again before each reading, so the result reflects what the device reports at that
    // moment.
    auto led = [&] {
      panel.DrawRecorderPanel({*skin, surface, fonts});
      return surface.Image().copy(at.x, at.y, at.w, at.h);
    };
    EXPECT_EQ(led(), unlit) << "before a take";
    panel.StartRecording();
    EXPECT_EQ(led(), whileRecording);
    panel.StopRecording();
    EXPECT_EQ(led(), unlit) << "after Stop";
    panel.StartRecording();
    EXPECT_EQ(led(), whileRecording);
    // The panel gets no call about this. It has to ask the device on each draw instead of
    // remembering that it started a take.
    device.recording = false;  // the device ended the take itself (its spool could not be written)
    EXPECT_EQ(led(), unlit) << "after a take that ended on its own";
  }
}

TEST_F(Recorder, TheGermanBundleServesItsDialog) {
  std::optional<ResourceModule> german = ResourceModule::LoadBundle(GERMAN_BUNDLE);
  ASSERT_TRUE(german);
  RecorderState state;
  // Control ids are the same in both bundles, so the same lookups work and only the texts differ.
  CAttributeDialog d(AttributeDialogTemplate(*german), {&state, &device, settings, {}}, nullptr);
  EXPECT_EQ(d.windowTitle(), "Aufnahmeformat");
  EXPECT_EQ(d.Button(2)->text(), "Abbrechen");
  EXPECT_EQ(d.Button(kRateUser)->text(), "Eigene:");
  german->Release();
}

}  // namespace
}  // namespace quimbo

// The player's CD device over the real driver from the engine module: the end of a track reaches
// onNotify on the UI thread with the device's id, and the late ending of a play that a newer one
// replaced is dropped.
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cd_image.h"
#include "platform/card/null_backend.h"
#include "platform/card/sound_card.h"
#include "playback/cd_driver.h"
#include "playback/mci_cd_audio.h"
#include "test_media.h"

namespace quimbo {
namespace {

using namespace std::chrono_literals;

class CdDevice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "cd-driver-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    testmedia::CdImageSpec spec;
    spec.audioTracks = 2;
    spec.baseSectors = 15;
    image = testmedia::WriteCdImage(dir.Path(), "disc.cue", spec);
    card::NullBackend::Config config;
    config.rate = 44100;
    card = std::make_shared<card::SoundCard>(std::make_unique<card::NullBackend>(config));
    driver = std::make_unique<CdDriver>(image.cuePath, card);
    driver->onNotify = [this](uint32_t code, uint32_t id) {
      onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
      got.push_back({code, id});
    };
  }
  template <typename Pred>
  bool Pump(Pred pred, std::chrono::milliseconds limit = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  uint32_t End(uint32_t track) const { return TrackEnd(track, image.MsfLength(static_cast<int>(track))); }

  struct Got {
    uint32_t code, id;
  };
  static QCoreApplication* app_;
  testmedia::TempDir dir;
  testmedia::CdImage image;
  std::shared_ptr<card::SoundCard> card;
  std::unique_ptr<CdDriver> driver;
  std::vector<Got> got;
  bool onUiThread = true;
};
QCoreApplication* CdDevice::app_ = nullptr;

TEST_F(CdDevice, ATrackEndsWithSuccessfulForThePlayersDevice) {
  MciCdAudio player(*driver);
  player.OpenCdDevice();
  ASSERT_NE(player.DeviceId(), 0u);
  EXPECT_EQ(player.QueryTrackLength(2), image.MsfLength(2));
  EXPECT_EQ(player.QueryTrackLength(9), 0u);
  player.PlayCdRange(Tmsf(2, 0, 0, 0), End(2));
  EXPECT_EQ(player.QueryCdMode(), kMciModePlay);
  ASSERT_TRUE(Pump([&] { return !got.empty(); }));
  EXPECT_EQ(got[0].code, mci::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(got[0].id, player.DeviceId());
  EXPECT_TRUE(onUiThread);
  EXPECT_EQ(player.QueryCdPosition(), End(2));

  const uint32_t id = player.DeviceId();
  player.PlayCdRange(Tmsf(1, 0, 0, 0), End(1));
  player.CloseCdDevice();
  EXPECT_EQ(player.DeviceId(), 0u);
  ASSERT_TRUE(Pump([&] { return got.size() >= 2; }));
  EXPECT_EQ(got[1].code, mci::MCI_NOTIFY_ABORTED);
  EXPECT_EQ(got[1].id, id);
  EXPECT_EQ(player.QueryCdMode(), 0u);  // unanswered while closed
}

TEST_F(CdDevice, TheLateEndOfAReplacedPlayIsDropped) {
  MciCdAudio player(*driver);
  player.OpenCdDevice();
  player.PlayCdRange(Tmsf(1, 0, 0, 0), End(1));
  // Let the track end without running the UI thread: its SUCCESSFUL waits in the queue.
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (player.QueryCdMode() == kMciModePlay && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
  ASSERT_NE(player.QueryCdMode(), kMciModePlay);
  player.PlayCdRange(Tmsf(2, 0, 0, 0), End(2));  // a newer play before the old end is seen
  ASSERT_TRUE(Pump([&] { return !got.empty(); }));
  Pump([] { return false; }, 100ms);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, mci::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(TmsfTrack(player.QueryCdPosition()), 2u);  // it is the second play's end
}

TEST_F(CdDevice, NoDriveMeansTheDeviceStaysClosed) {
  CdDriver none("/dev/quimbo-no-such-drive", card);
  MciCdAudio player(none);
  player.OpenCdDevice();
  EXPECT_EQ(player.DeviceId(), 0u);
  player.PlayCdRange(std::nullopt, Tmsf(1, 0, 1, 0));  // passes silently
  EXPECT_EQ(player.QueryCdPosition(), 0u);
}

}  // namespace
}  // namespace quimbo

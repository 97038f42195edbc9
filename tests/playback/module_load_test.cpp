// The player as the program has it: the engine module is not linked, it is loaded from the
// program's folder at the first open and not before, and a file then plays to its end.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "playback/media_player2.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = quimbo::testmedia;

bool EngineInProcess() {
  void* h = dlopen("libquimbo_engine.so", RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);  // drops only the reference taken here
  return h != nullptr;
}

TEST(PlayerModule, LoadsTheEngineAtTheFirstOpenAndPlaysThroughIt) {
  static int argc = 1;
  static char name[] = "media_player2_module_test";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  tm::TempDir dir;
  const std::string path = dir.File("a.wav");
  tm::WriteAudio(path, tm::Sine(440, 0.5, 0.3, 48000, 2), tm::AudioFormat::kWavS16);

  CMediaPlayer2 player;  // the program-wide card
  int ends = 0;
  player.onEndOfStream = [&](int32_t) { ++ends; };
  player.SetVolume(-600);
  player.SetMute(true);
  EXPECT_EQ(player.GetPlayState(), PlayState::kNothingOpen);
  EXPECT_FALSE(EngineInProcess()) << "made and set up without the engine";

  player.SetFileName(path);
  EXPECT_TRUE(EngineInProcess());
  EXPECT_NEAR(player.GetDuration(), 0.3, 0.01);
  EXPECT_EQ(player.GetPlayState(), PlayState::kPlaying);
  EXPECT_EQ(player.GetVolume(), -600);
  EXPECT_TRUE(player.GetMute());
  QElapsedTimer t;
  t.start();
  while (ends == 0 && t.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(player.GetPlayState(), PlayState::kStopped);
}

}  // namespace
}  // namespace quimbo

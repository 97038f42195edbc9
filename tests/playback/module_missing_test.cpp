// No engine module beside the program: every open fails cleanly, the player keeps its settings,
// and one line on stderr names the file that could not be loaded. Also the loader's refusals.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

#include "platform/media/engine_loader.h"
#include "playback/media_player2.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = quimbo::testmedia;

TEST(PlayerWithoutModule, OpensFailCleanlyAndSayOnceWhichFileIsMissing) {
  // Static because QCoreApplication takes argc by reference and both argc and argv must stay valid
  // for as long as it lives.
  static int argc = 1;
  static char name[] = "media_player2_no_module_test";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  tm::TempDir dir;
  const std::string path = dir.File("a.wav");
  // A well-formed WAV, so a failed open points to the absent module and not to the file.
  tm::WriteAudio(path, tm::Sine(440, 0.5, 0.3, 48000, 2), tm::AudioFormat::kWavS16);

  // Declared after the application, so it is destroyed while that still exists.
  CMediaPlayer2 player;
  player.SetVolume(-700);
  player.SetMute(true);
  ::testing::internal::CaptureStderr();
  player.SetFileName(path);
  // The second open fails as well but must add no output: the newline count below expects 1 for
  // both calls together.
  player.SetFileName(path);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.GetPlayState(), PlayState::kNothingOpen);
  EXPECT_EQ(player.GetDuration(), 0.0);
  EXPECT_EQ(player.GetCurrentPosition(), 0.0);
  EXPECT_EQ(player.GetImageSourceWidth(), 0);
  EXPECT_EQ(player.GetVolume(), -700);
  EXPECT_TRUE(player.GetMute());
  // With nothing open, transport calls must leave the state as it was.
  player.Play();
  player.StepPosition(0);
  EXPECT_EQ(player.GetPlayState(), PlayState::kNothingOpen);
  EXPECT_NE(err.find("/libquimbo_engine.so"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(media::LoadedEngine(), nullptr);
}

TEST(EngineLoader, RefusesWhatIsNotTheEngineAndSaysWhichFile) {
  tm::TempDir dir;
  const std::string garbage = dir.File("libgarbage.so");
  tm::WriteGarbage(garbage, 4096);
  struct Case {
    const char* what;
    std::string path;
    bool noLoad;
  };
  // Each case is refused for its own reason. The bare name libm.so.6 is found through the dynamic
  // linker's search path, so that library can load and the refusal rests on its lacking the entry.
  const Case cases[] = {
      {"missing file", dir.File("libquimbo_engine.so"), false},
      {"not a shared object", garbage, false},
      {"a library without the entry", "libm.so.6", false},
      {"not loaded yet, reuse only", "libquimbo_engine.so", true},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message from an earlier one cannot satisfy the path check.
    std::string error;
    EXPECT_EQ(media::LoadEngineFrom(c.path, c.noLoad, error), nullptr) << c.what;
    EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace quimbo

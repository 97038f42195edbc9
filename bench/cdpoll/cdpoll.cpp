// PollCdDrive as the timer tick runs it while polling is on and the player holds no CD device,
// over the real "cdaudio" driver from the engine module (loaded beside the program):
//   PollNoDrive  CD_Drive names a drive that is not there: every tick's open fails
//   PollImage    CD_Drive names a 12-track image whose tracks are listed: every tick looks for
//                an open tray
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cd_image.h"
#include "playback/cd_poller.h"
#include "playback/mci_cd_audio.h"

namespace {

void Poll(benchmark::State& state, const std::string& drive, int expectItems) {
  quimbo::CdDriver driver(drive);
  quimbo::MciCdAudio player(driver);
  quimbo::Playlist playlist;
  quimbo::CdPoller poller(driver, playlist, player);
  poller.checkAudioCd = true;
  poller.PollCdDrive();  // the first tick: the driver is made, an image is listed
  if (playlist.ItemCount() != expectItems) {
    state.SkipWithError("the first tick did not list what it should");
    return;
  }
  for (auto _ : state) poller.PollCdDrive();
  if (playlist.ItemCount() != expectItems) state.SkipWithError("the poller changed the list");
}

void PollNoDrive(benchmark::State& state) { Poll(state, "/dev/quimbo-no-such-drive", 0); }
BENCHMARK(PollNoDrive)->Unit(benchmark::kMicrosecond);

void PollImage(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path() / ("quimbo-bench-cd-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  quimbo::testmedia::CdImageSpec spec;
  spec.baseSectors = 20;
  const quimbo::testmedia::CdImage image = quimbo::testmedia::WriteCdImage(dir, "disc.cue", spec);
  Poll(state, image.cuePath, 13);
  std::filesystem::remove_all(dir);
}
BENCHMARK(PollImage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

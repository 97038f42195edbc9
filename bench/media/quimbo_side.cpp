// quimbo_bench_media: Quimbo's side of the media benchmarks, through the media player component
// exactly as the program uses it.
//
//   play FILE        plays FILE in real time on the program-wide sound card until its end
//   decode FILE      the same with the card's unpaced null device: decode, resample and mix as
//                    fast as possible
//   measure DIR      measures every *.mp3 in DIR the way the playlist does (a player with
//                    AutoStart false: set the file name, read the duration); prints the time per
//                    file, best of three passes, and checks the lengths against DIR/durations.txt
//   probe FILE...    measures each FILE once the same way and prints its length and the time the
//                    measuring took (hostile files: run under /usr/bin/time -v for the memory)
//
// Each prints key=value lines; the benchmark scripts read them.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "playback/media_player2.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int PlayToEnd(QCoreApplication& app, const std::string& path) {
  quimbo::CMediaPlayer2 player;
  int ends = 0;
  player.onEndOfStream = [&](int32_t) {
    ++ends;
    app.quit();
  };
  const auto start = Clock::now();
  player.SetFileName(path);  // AutoStart: this starts it
  const double duration = player.GetDuration();
  if (duration <= 0 || player.GetPlayState() != quimbo::PlayState::kPlaying) {
    std::fprintf(stderr, "%s did not start (duration %.3f)\n", path.c_str(), duration);
    return 1;
  }
  // A player that never ends must not hang the benchmark.
  QTimer::singleShot(static_cast<int>(duration * 1000) + 15000, &app, [&] { app.quit(); });
  app.exec();
  const double elapsed = Since(start);
  std::printf("duration_s=%.3f elapsed_s=%.3f position_s=%.3f end_events=%d\n", duration, elapsed,
              player.GetCurrentPosition(), ends);
  return ends == 1 ? 0 : 1;
}

int Measure(const std::string& dir, int passes) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".mp3") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "no .mp3 files in %s\n", dir.c_str());
    return 1;
  }
  std::map<std::string, double> expected;
  {
    std::ifstream list(dir + "/durations.txt");
    std::string name;
    double seconds = 0;
    while (list >> name >> seconds) expected[name] = seconds;
  }

  quimbo::CMediaPlayer2 probe;
  probe.SetAutoStart(false);
  std::vector<double> got(files.size());
  double best = 1e30;
  for (int pass = 0; pass < passes; ++pass) {
    const auto start = Clock::now();
    for (size_t i = 0; i < files.size(); ++i) {
      probe.SetFileName(files[i]);
      got[i] = probe.GetDuration();
    }
    best = std::min(best, Since(start));
  }

  int zero = 0, off = 0, compared = 0;
  double worst = 0, sum = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (got[i] <= 0) ++zero;
    const auto it = expected.find(std::filesystem::path(files[i]).filename().string());
    if (it == expected.end()) continue;
    const double err = std::fabs(got[i] - it->second);
    worst = std::max(worst, err);
    sum += err;
    ++compared;
    if (err > 0.05) ++off;
  }
  std::printf(
      "files=%zu ms_per_file=%.4f zero_durations=%d mean_error_s=%.4f worst_error_s=%.4f off_by_more_than_50ms=%d\n",
      files.size(), best * 1000 / static_cast<double>(files.size()), zero, compared ? sum / compared : 0.0, worst, off);
  return zero == 0 ? 0 : 1;
}

int ProbeEach(int count, char** paths) {
  quimbo::CMediaPlayer2 probe;
  probe.SetAutoStart(false);
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    probe.SetFileName(paths[i]);
    const double duration = probe.GetDuration();
    std::printf("file=%s duration_s=%.3f ms=%.1f\n", paths[i], duration, Since(start) * 1000);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "probe" && argc >= 3) {
    QCoreApplication app(argc, argv);
    return ProbeEach(argc - 2, argv + 2);
  }
  if (argc != 3 || (cmd != "play" && cmd != "decode" && cmd != "measure" && cmd != "measure-once")) {
    std::fprintf(stderr,
                 "usage: quimbo_bench_media play FILE | decode FILE | measure DIR | measure-once DIR | probe FILE...\n");
    return 2;
  }
  // The program-wide card reads its backend choice when it is first made.
  if (cmd == "decode") setenv("QUIMBO_AUDIO_BACKEND", "null-unpaced", 1);
  QCoreApplication app(argc, argv);
  if (cmd == "measure") return Measure(argv[2], 3);
  if (cmd == "measure-once") return Measure(argv[2], 1);
  return PlayToEnd(app, argv[2]);
}

// quimbo_bench_seek: how closely the sound after a seek matches continuous play, file by file.
//
//   quimbo_bench_seek [--seconds S] FILE...
//
// Each FILE is played once from its start through the media engine onto the card's unpaced null
// device (48 kHz stereo, no latency), everything kept; then, for each of several targets (near
// the start, off every frame and grid boundary in the middle, near the end), opened afresh,
// sought to the target and played. The S seconds (1 unless given) after the seek's fade-in are
// compared with continuous play's samples at the same card frames: SNR in dB (signal: continuous
// play; error: the difference). A case below 100 dB also says at which lag, within +-4096 frames,
// the sound would match best. One line per case; last line: worst_db=W short=N cases=M.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "null_card.h"
#include "platform/card/wave_out_voice.h"
#include "platform/media/media_engine.h"
#include "test_media.h"

namespace {

using namespace quimbo;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;
constexpr double kGoalDb = 100.0;

// Interleaved stereo the card rendered for `path` played from `target` seconds (0: from its
// start, no seek), the device's silent frames left out. Stops once `frames` frames are kept (0: the whole
// file). Empty when the engine gave nothing, after a few tries.
std::vector<float> Play(const std::string& path, double target, size_t frames) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    card::NullBackend::Config config = testmedia::CapturingCard::NoLatency();
    config.unpaced = true;
    testmedia::CapturingCard capture(config);
    {
      bool ended = false;
      std::mutex mu;
      media::MediaEngine engine(
          [&](const media::EngineEvent& e) {
            std::lock_guard<std::mutex> lock(mu);
            ended = ended || e.kind == media::EngineEvent::Kind::kEndOfStream;
          },
          capture.card);
      engine.SetAutoStart(false);
      if (!engine.Open(path)) return {};
      if (target > 0) engine.Seek(target);
      engine.Play();
      const auto limit = Clock::now() + std::chrono::seconds(600);
      // Rendered frames include the silent ones: enough of them, more at each try.
      const int64_t want = frames > 0 ? (int64_t(frames) + kRate) * (3 << attempt) : INT64_MAX;
      while (Clock::now() < limit && capture.backend->FramesRendered() < want) {
        {
          std::lock_guard<std::mutex> lock(mu);
          if (ended) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    // The unpaced card renders only once a voice holds its first 4096 frames, and after that
    // whenever a little sound is ready, the rest of its block filled with silence. So the first
    // 4096 frames are all the decoder's (silence in them is a codec's delay, a filter bank
    // filling) and are kept; the silent frames after them are the device's and are dropped (the
    // generated sound, noise in it, holds none).
    const std::vector<float> all = capture.backend->Captured();
    const size_t whole = size_t(card::WaveOutVoice::kPrimeFrames);
    std::vector<float> out;
    out.reserve(all.size());
    for (size_t i = 0; i + 1 < all.size(); i += 2) {
      if (i < 2 * whole || all[i] != 0.0f || all[i + 1] != 0.0f) out.insert(out.end(), {all[i], all[i + 1]});
    }
    if (!out.empty() && (frames == 0 || out.size() >= 2 * frames)) return out;
  }
  return {};
}

// SNR in dB of `got` (from frame 0) against `ref` from frame `at`, over `frames` frames.
double Snr(const std::vector<float>& ref, size_t at, const std::vector<float>& got, size_t from, size_t frames) {
  double signal = 0, error = 0;
  for (size_t i = 2 * from; i < 2 * (from + frames); ++i) {
    const double c = ref[2 * at + i], e = got[i] - c;
    signal += c * c;
    error += e * e;
  }
  return 10 * std::log10(std::max(signal, 1e-30) / std::max(error, 1e-30));
}

struct Result {
  double snr = -INFINITY;
  long lag = 0;      // card frames; 0 when the sound is where it should be
  double lagSnr = 0; // the SNR at that lag
  const char* note = "";
};

Result Compare(const std::vector<float>& continuous, const std::vector<float>& seeked, double target, size_t frames) {
  Result r;
  const size_t skip = card::WaveOutVoice::kEdgeFadeFrames;
  const size_t at = size_t(std::llround(target * kRate));
  if (seeked.size() < 2 * (skip + frames)) return r.note = "seek gave too little sound", r;
  if (continuous.size() < 2 * (at + skip + frames)) return r.note = "continuous play too short", r;
  r.snr = Snr(continuous, at, seeked, skip, frames);
  if (r.snr >= kGoalDb) return r;
  // Where would it match? A short window, lags both ways.
  const size_t probe = std::min<size_t>(frames, 4096);
  r.lagSnr = -INFINITY;
  for (long lag = -4096; lag <= 4096; ++lag) {
    if (long(at) + lag < 0 || continuous.size() < 2 * size_t(long(at) + lag + long(skip + probe))) continue;
    const double s = Snr(continuous, size_t(long(at) + lag), seeked, skip, probe);
    if (s > r.lagSnr) r.lagSnr = s, r.lag = lag;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  testmedia::QuietFfmpegLog();
  double seconds = 1.0;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--seconds") == 0) seconds = std::atof(argv[2]), first = 3;
  if (first >= argc || !(seconds > 0 && seconds <= 60)) {
    std::fprintf(stderr, "usage: quimbo_bench_seek [--seconds S] FILE...\n");
    return 2;
  }
  const size_t frames = size_t(seconds * kRate);
  double worst = INFINITY;
  int cases = 0, shortOf = 0;
  std::printf("%-34s %10s %9s  %s\n", "file", "target_s", "snr_db", "note");
  for (int i = first; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = std::filesystem::path(path).filename().string();
    const std::vector<float> continuous = Play(path, 0, 0);
    const double length = double(continuous.size() / 2) / kRate;
    if (length < seconds + 0.5) {
      std::printf("%-34s %10s %9s  continuous play gave %.3f s\n", name.c_str(), "-", "-", length);
      ++shortOf, ++cases, worst = -INFINITY;
      continue;
    }
    // Off every frame and grid boundary: no target is a round number of any rate's samples.
    const double end = length - seconds - 0.02;
    std::vector<double> targets = {0.0137, 0.61803, length * 0.5 + 0.000731, length * 0.70711, end};
    for (double target : targets) {
      target = std::clamp(target, 0.001, end);
      const Result r = Compare(continuous, Play(path, target, frames + card::WaveOutVoice::kEdgeFadeFrames), target,
                               frames);
      ++cases;
      shortOf += !(r.snr >= kGoalDb);
      worst = std::min(worst, r.snr);
      char note[96] = "";
      if (*r.note) std::snprintf(note, sizeof note, "%s", r.note);
      else if (r.snr < kGoalDb) std::snprintf(note, sizeof note, "best at lag %+ld frames: %.1f dB", r.lag, r.lagSnr);
      std::printf("%-34s %10.5f %9.1f  %s\n", name.c_str(), target, r.snr, note);
      std::fflush(stdout);
    }
  }
  std::printf("worst_db=%.1f short=%d cases=%d\n", worst, shortOf, cases);
  return 0;
}

// quimbo_bench_effects: the card's effect stages on a file of sound, block by block as the card
// runs them on its output, timed by this thread's CPU clock.
//
//   quimbo_bench_effects RATE FILE.f32 [CASE]
//
// FILE holds raw 32-bit float stereo frames at RATE Hz. The stages are configured as the card
// configures them, then run over the whole file in 512-frame blocks (the card's block with a
// device): all three on (voice suppression, key +4 semitones, the hall), then each alone; the
// limiter that ends the card's chain runs in every case, as on the card, and alone last. Prints
// one line per case, "stages=NAME cpu_s=C per_audio_second_ms=M core_percent=P", the case with
// all three first; CASE (all, voice, key, environment or limiter) runs that one alone.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/card/card_effects.h"

namespace {

constexpr int kChannels = 2;
constexpr int kBlock = 512;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Case {
  const char* name;
  bool voice, key, environment;
};

// Runs one case over a copy of the sound; returns the CPU seconds of the processing alone.
double Run(const Case& c, int rate, const std::vector<float>& sound, float& sink) {
  quimbo::card::CardEffects effects;
  quimbo::card::DspChain chain;
  effects.Install(chain);
  chain.Configure(rate, kChannels);
  effects.voice.SetEnabled(c.voice);
  effects.key.SetSemitones(c.key ? 4 : 0);
  effects.environment.SetRoom(quimbo::card::Room::kHall);
  effects.environment.SetBypass(!c.environment);
  std::vector<float> block(static_cast<size_t>(kBlock) * kChannels);
  const size_t frames = sound.size() / kChannels;
  const double start = ThreadCpuSeconds();
  for (size_t f = 0; f < frames; f += kBlock) {
    const int n = static_cast<int>(std::min<size_t>(kBlock, frames - f));
    std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(f * kChannels), n * kChannels, block.begin());
    chain.Process(block.data(), n);
    sink += block[0];
  }
  return ThreadCpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const int rate = argc == 3 || argc == 4 ? std::atoi(argv[1]) : 0;
  const std::string only = argc == 4 ? argv[3] : "";
  if (rate < 8000 || rate > 192000) {
    std::fprintf(stderr, "usage: quimbo_bench_effects RATE FILE.f32 [all|voice|key|environment|limiter]\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
  const std::streamsize bytes = in ? static_cast<std::streamsize>(in.tellg()) : 0;
  std::vector<float> sound(static_cast<size_t>(bytes) / sizeof(float) / kChannels * kChannels);
  in.seekg(0);
  if (sound.empty() || !in.read(reinterpret_cast<char*>(sound.data()), static_cast<std::streamsize>(sound.size() * sizeof(float)))) {
    std::fprintf(stderr, "%s: no sound read\n", argv[2]);
    return 1;
  }
  const double seconds = static_cast<double>(sound.size() / kChannels) / rate;
  const Case cases[] = {{"all", true, true, true}, {"voice", true, false, false}, {"key", false, true, false},
                        {"environment", false, false, true}, {"limiter", false, false, false}};
  float sink = 0;
  for (const Case& c : cases) {
    if (!only.empty() && only != c.name) continue;
    const double cpu = Run(c, rate, sound, sink);
    std::printf("stages=%s cpu_s=%.4f per_audio_second_ms=%.3f core_percent=%.3f\n", c.name, cpu,
                1000 * cpu / seconds, 100 * cpu / seconds);
  }
  std::fprintf(stderr, "checksum %g\n", static_cast<double>(sink));  // keeps the work observable
  return 0;
}

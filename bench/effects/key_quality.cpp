// quimbo_bench_key: how clean the card's key shift is, against sox's pitch effect on the same
// input (and, where the library is there, Rubber Band in its real-time mode).
//
//   quimbo_bench_key names               the sounds measured, one a line (tone110 ... chord)
//   quimbo_bench_key write DIR           writes DIR/NAME.f32 for each (48 kHz stereo)
//   quimbo_bench_key measure DIR         the card's stage (and Rubber Band) at -4 and +4, and
//                                        DIR/sox_NAME_-4.f32 ... when sox has made them
//
// The tones: 1 kHz has a period of a whole 48 frames, so a stretch that splices at whole frames
// lines it up by luck; 110 Hz, 440 Hz, 1.1 kHz and 3.3 kHz do not divide the rate.
//
// The figure: the energy more than 15 Hz away from the shifted partials against all of it, in a
// 1 s Hann window taken 2 s in (well past any start-up), in dB; the pitch error of each partial
// in cents (its peak, interpolated); and the CPU of the shift per second of sound.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/card/dsp_key.h"
#include "soundtouch_stretch.h"
#include "test_media.h"
#ifdef QUIMBO_BENCH_RUBBERBAND
#include <rubberband/RubberBandStretcher.h>
#endif

namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 4.0;
using Sound = std::vector<float>;  // interleaved stereo

double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Input {
  std::string name;
  std::vector<double> partials;
};
const std::vector<Input>& Inputs() {
  static const std::vector<Input> all = {{"tone110", {110.0}},   {"tone440", {440.0}},   {"tone1000", {1000.0}},
                                         {"tone1100", {1100.0}}, {"tone3300", {3300.0}}, {"chord", {440.0, 554.365, 659.255}}};
  return all;
}

Sound Make(const std::vector<double>& parts) {
  const size_t n = size_t(kSeconds * kRate);
  Sound x(2 * n);
  const double amplitude = parts.size() > 1 ? 0.25 : 0.5;
  for (size_t i = 0; i < n; ++i) {
    double v = 0;
    for (double f : parts) v += amplitude * std::sin(2 * std::numbers::pi * f * double(i) / kRate);
    x[2 * i] = x[2 * i + 1] = float(v);
  }
  return x;
}

struct Figure {
  double dirtDb = 0, worstCents = 0;
};

// The left side of `y` from frame `from`, one second, against the partials `want`: the same
// reading the key-shift test makes.
Figure Measure(const Sound& y, size_t from, const std::vector<double>& want) {
  std::vector<float> left(y.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = y[2 * i];
  const quimbo::testmedia::PartialsReading r = quimbo::testmedia::ReadPartials(left, from, kRate, want);
  return Figure{r.awayDb, r.worstCents};
}

Sound Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamsize bytes = in.tellg();
  Sound s(size_t(bytes) / sizeof(float));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(s.data()), std::streamsize(s.size() * sizeof(float)));
  return s;
}

void Print(const char* who, const std::string& what, int steps, const Figure& f, const char* more) {
  std::printf("%-8s %+d %-22s dirt_db=%.1f worst_cents=%.2f %s\n", what.c_str(), steps, who, f.dirtDb, f.worstCents, more);
}

// The card's stage, as the card runs it: 512-frame blocks in place.
void Card(const Sound& in, const std::string& what, int steps, const std::vector<double>& want,
          quimbo::card::KeyStage::StretchMaker maker) {
  quimbo::card::KeyStage stage(maker);
  stage.Configure(kRate, 2);
  stage.SetSemitones(steps);
  stage.Flush();
  Sound y = in;
  const double start = ThreadCpu();
  for (size_t f = 0; f < y.size() / 2; f += 512) stage.Process(y.data() + 2 * f, int(std::min<size_t>(512, y.size() / 2 - f)));
  const double cpu = ThreadCpu() - start;
  char more[128];
  std::snprintf(more, sizeof more, "delay_ms=%.1f length=kept core_percent=%.2f", 1000.0 * double(stage.LatencyFrames()) / kRate,
                100 * cpu / kSeconds);
  const bool ours = maker == nullptr;
  Print(ours ? "quimbo_wsola" : "quimbo_soundtouch", what, steps, Measure(y, size_t(2 * kRate) + size_t(stage.LatencyFrames()), want), more);
}

#ifdef QUIMBO_BENCH_RUBBERBAND
void Rubber(const Sound& in, const std::string& what, int steps, const std::vector<double>& want, bool finer) {
  using RB = RubberBand::RubberBandStretcher;
  RB s(kRate, 2, RB::OptionProcessRealTime | (finer ? RB::OptionEngineFiner : RB::OptionEngineFaster), 1.0,
       std::pow(2.0, steps / 12.0));
  s.setMaxProcessSize(512);
  const size_t latency = s.getLatency();
  Sound y;
  std::vector<float> l(512), r(512), ol(8192), orr(8192);
  const double start = ThreadCpu();
  for (size_t f = 0; f < in.size() / 2; f += 512) {
    const size_t m = std::min<size_t>(512, in.size() / 2 - f);
    for (size_t j = 0; j < m; ++j) l[j] = in[2 * (f + j)], r[j] = in[2 * (f + j) + 1];
    const float* ins[2] = {l.data(), r.data()};
    s.process(ins, m, false);
    for (int a = s.available(); a > 0; a = s.available()) {
      float* outs[2] = {ol.data(), orr.data()};
      const size_t got = s.retrieve(outs, std::min<size_t>(size_t(a), ol.size()));
      for (size_t j = 0; j < got; ++j) y.push_back(ol[j]), y.push_back(orr[j]);
    }
  }
  const double cpu = ThreadCpu() - start;
  char more[128];
  std::snprintf(more, sizeof more, "delay_ms=%.1f core_percent=%.2f", 1000.0 * double(latency) / kRate, 100 * cpu / kSeconds);
  Print(finer ? "rubberband_rt_finer" : "rubberband_rt_faster", what, steps, Measure(y, size_t(2 * kRate), want), more);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "", dir = argc == 3 ? argv[2] : "";
  if (mode == "names" && argc == 2) {
    for (const Input& i : Inputs()) std::printf("%s\n", i.name.c_str());
    return 0;
  }
  if ((mode != "write" && mode != "measure") || argc != 3) {
    std::fprintf(stderr, "usage: quimbo_bench_key names | write DIR | measure DIR\n");
    return 2;
  }
  for (const Input& input : Inputs()) {
    const std::string& what = input.name;
    const Sound in = Make(input.partials);
    if (mode == "write") {
      std::ofstream(dir + "/" + what + ".f32", std::ios::binary)
          .write(reinterpret_cast<const char*>(in.data()), std::streamsize(in.size() * sizeof(float)));
      continue;
    }
    // What the reading gives the unshifted input: the floor of the measurement itself.
    Print("input_unshifted", what, 0, Measure(in, size_t(2 * kRate), input.partials), "");
    for (const int steps : {-4, 4}) {
      std::vector<double> want = input.partials;
      for (double& f : want) f *= std::pow(2.0, steps / 12.0);
      Card(in, what, steps, want, nullptr);
      Card(in, what, steps, want, &SoundTouchStretch::Make);
#ifdef QUIMBO_BENCH_RUBBERBAND
      Rubber(in, what, steps, want, false);
      Rubber(in, what, steps, want, true);
#endif
      const Sound sox = Read(dir + "/sox_" + what + "_" + std::to_string(steps) + ".f32");
      if (!sox.empty()) {
        char more[64];
        std::snprintf(more, sizeof more, "length_s=%.3f of %.3f", double(sox.size() / 2) / kRate, kSeconds);
        Print("sox_pitch", what, steps, Measure(sox, size_t(2 * kRate), want), more);
      }
    }
  }
  return 0;
}

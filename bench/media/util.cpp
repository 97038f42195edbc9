// quimbo_bench_util: the media benchmarks' helpers that need no part of Quimbo.
//
//   gen-playback DIR   one minute of 192 kbit/s stereo MP3: DIR/minute.mp3
//   gen-measure DIR N  N distinct short 192 kbit/s MP3 files, DIR/short_NNNN.mp3, and
//                      DIR/durations.txt with the length of each ("name seconds" lines)
//   gen-decode DIR     five minutes of 192 kbit/s stereo MP3: DIR/long.mp3
//   gen FILE SECONDS RATE
//                      the same music-like sound at RATE Hz, in the format that FILE's
//                      extension names (.mp3 at 192 kbit/s, .flac, .wav 16-bit, .f32: raw
//                      32-bit float, stereo interleaved, native byte order)
//   gen-gapless DIR    three pairs of files that continue each other, one 440 Hz tone split
//                      where a second of it ends: DIR/flac_{a,b}.flac (44.1 kHz, the split
//                      inside a FLAC block), DIR/mp3_{a,b}.mp3 (44.1 kHz, LAME with its info
//                      tag, the split inside an MP3 frame), DIR/rate_a.flac (44.1 kHz) and
//                      DIR/rate_b.flac (48 kHz)
//   join FILE HZ AMP RATE
//                      the join in raw stereo disk-driver output (32-bit float, or 16-bit when
//                      it reads as no float sound) of such a pair: "frames=F gap_frames=G
//                      step=S own=O", F the frames from the first sound to the last, G the
//                      frames of digital silence inside it (runs of 3 or more), S its largest
//                      sample-to-sample step away from its outer 10 ms, O the tone's own
//                      largest step at RATE
//   run [--quiet] CMD ARGS...
//                      runs CMD and prints its wall-clock and CPU time (user + system, from the
//                      kernel's accounting of the child) and its peak resident memory as
//                      "wall_s=W cpu_s=C user_s=U sys_s=S status=S maxrss_kb=K"
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "test_media.h"

namespace gen = quimbo::testmedia;

namespace {

// Something like music for the encoder: two steady tones a fifth apart, a slow sweep and a beat,
// different on the two sides, faded in and out.
gen::Audio MusicLike(double seconds, double baseHz, int rate = 44100) {
  const gen::Audio a = gen::StereoSine(baseHz, 0.3, baseHz * 1.5, 0.3, seconds, rate);
  const gen::Audio sweep = gen::Chirp(200, 3000, 0.15, seconds, rate, 1);
  gen::Audio out = a;
  const size_t step = static_cast<size_t>(rate / 4);
  for (size_t f = 0; f < out.Frames(); ++f) {
    const double beat = (f / step) % 2 ? 1.0 : 0.6;  // four steps a second
    out.samples[2 * f] = static_cast<float>((out.samples[2 * f] + sweep.samples[f]) * beat);
    out.samples[2 * f + 1] = static_cast<float>((out.samples[2 * f + 1] - sweep.samples[f]) * beat);
  }
  return gen::FadeEdges(out, 0.05);
}

int GenMeasure(const std::string& dir, int count) {
  std::filesystem::create_directories(dir);
  std::vector<double> lengths(static_cast<size_t>(count));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    for (int i; (i = next.fetch_add(1)) < count && !failed;) {
      char name[64];
      std::snprintf(name, sizeof name, "short_%04d.mp3", i);
      const double seconds = 1.0 + (i % 25) * 0.08;  // 1.0 to 2.92 s
      try {
        gen::WriteAudio(dir + "/" + name, MusicLike(seconds, 200.0 + i), gen::AudioFormat::kMp3, 192000);
        lengths[static_cast<size_t>(i)] = seconds;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        failed = true;
      }
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  if (failed) return 1;
  std::ofstream list(dir + "/durations.txt");
  for (int i = 0; i < count; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "short_%04d.mp3 %.6f\n", i, lengths[static_cast<size_t>(i)]);
    list << line;
  }
  return list ? 0 : 1;
}

int Gen(const std::string& path, double seconds, int rate) {
  const std::string ext = std::filesystem::path(path).extension().string();
  gen::AudioFormat format = gen::AudioFormat::kWavS16;
  if (ext == ".mp3") format = gen::AudioFormat::kMp3;
  else if (ext == ".flac") format = gen::AudioFormat::kFlac;
  else if (ext == ".wav") format = gen::AudioFormat::kWavS16;
  else if (ext != ".f32") {
    std::fprintf(stderr, "gen: %s: not .mp3, .flac, .wav or .f32\n", path.c_str());
    return 2;
  }
  if (!(seconds > 0 && seconds <= 3600) || rate < 8000 || rate > 192000) {
    std::fprintf(stderr, "gen: 0 < SECONDS <= 3600 and 8000 <= RATE <= 192000\n");
    return 2;
  }
  const gen::Audio audio = MusicLike(seconds, 220.0, rate);
  if (ext != ".f32") {
    gen::WriteAudio(path, audio, format, 192000);
    return 0;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(audio.samples.data()),
            static_cast<std::streamsize>(audio.samples.size() * sizeof(float)));
  return out ? 0 : 1;
}

int GenGapless(const std::string& dir) {
  std::filesystem::create_directories(dir);
  // A second of 440 Hz is whole periods: each piece starts at phase 0 where the other ends.
  auto tone = [](int rate) { return gen::Sine(440, 0.5, 1.0, rate, 2); };
  gen::WriteAudio(dir + "/flac_a.flac", tone(44100), gen::AudioFormat::kFlac);
  gen::WriteAudio(dir + "/flac_b.flac", tone(44100), gen::AudioFormat::kFlac);
  gen::WriteAudio(dir + "/mp3_a.mp3", tone(44100), gen::AudioFormat::kMp3, 192000);
  gen::WriteAudio(dir + "/mp3_b.mp3", tone(44100), gen::AudioFormat::kMp3, 192000);
  gen::WriteAudio(dir + "/rate_a.flac", tone(44100), gen::AudioFormat::kFlac);
  gen::WriteAudio(dir + "/rate_b.flac", tone(48000), gen::AudioFormat::kFlac);
  return 0;
}

// The left channel of raw stereo output: 32-bit float, or 16-bit when the floats are no sound.
std::vector<float> ReadLeft(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> f(bytes.size() / 4);
  std::memcpy(f.data(), bytes.data(), f.size() * 4);
  const bool floats = std::all_of(f.begin(), f.end(), [](float x) { return std::isfinite(x) && std::fabs(x) <= 2; });
  std::vector<float> left;
  if (floats) {
    for (size_t i = 0; i + 1 < f.size(); i += 2) left.push_back(f[i]);
    return left;
  }
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  for (size_t i = 0; i + 1 < s.size(); i += 2) left.push_back(float(s[i]) / 32768.0f);
  return left;
}

int Join(const std::string& path, double hz, double amp, int rate) {
  const std::vector<float> x = ReadLeft(path);
  size_t first = 0, last = x.size();
  while (first < x.size() && x[first] == 0.0f) ++first;
  while (last > first && x[last - 1] == 0.0f) --last;
  if (last - first < 4800) {
    std::printf("no sound in %s\n", path.c_str());
    return 1;
  }
  size_t gap = 0, run = 0;
  for (size_t i = first; i < last; ++i) {
    run = x[i] == 0.0f ? run + 1 : 0;
    if (run == 3) gap += 3;
    else if (run > 3) ++gap;
  }
  // The outer ends start and stop at the tone's own steps; 10 ms keeps them out whatever the rate.
  const size_t edge = size_t(rate / 100);
  double step = 0;
  for (size_t i = first + edge; i + edge < last; ++i) step = std::max(step, double(std::fabs(x[i] - x[i - 1])));
  std::printf("frames=%zu gap_frames=%zu step=%.5f own=%.5f\n", last - first, gap, step, gen::SineMaxStep(hz, amp, rate));
  return 0;
}

int Run(int argc, char** argv) {
  bool quiet = false;
  int first = 0;
  if (first < argc && std::strcmp(argv[first], "--quiet") == 0) quiet = true, ++first;
  if (first >= argc) {
    std::fprintf(stderr, "run: no command\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
    }
    execvp(argv[first], argv + first);
    std::perror(argv[first]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 2;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("wall_s=%.4f cpu_s=%.4f user_s=%.4f sys_s=%.4f status=%d maxrss_kb=%ld\n", wall,
              secs(usage.ru_utime) + secs(usage.ru_stime), secs(usage.ru_utime), secs(usage.ru_stime), code,
              usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  gen::QuietFfmpegLog();
  try {
    if (cmd == "gen-playback" && argc == 3) {
      gen::WriteAudio(std::string(argv[2]) + "/minute.mp3", MusicLike(60.0, 220.0), gen::AudioFormat::kMp3, 192000);
      return 0;
    }
    if (cmd == "gen-decode" && argc == 3) {
      gen::WriteAudio(std::string(argv[2]) + "/long.mp3", MusicLike(300.0, 220.0), gen::AudioFormat::kMp3, 192000);
      return 0;
    }
    if (cmd == "gen" && argc == 5) return Gen(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
    if (cmd == "gen-measure" && argc == 4) return GenMeasure(argv[2], std::atoi(argv[3]));
    if (cmd == "gen-gapless" && argc == 3) return GenGapless(argv[2]);
    if (cmd == "join" && argc == 6) return Join(argv[2], std::atof(argv[3]), std::atof(argv[4]), std::atoi(argv[5]));
    if (cmd == "run") return Run(argc - 2, argv + 2);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", cmd.c_str(), e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: quimbo_bench_util gen-playback DIR | gen-measure DIR N | gen-decode DIR | "
               "gen FILE SECONDS RATE | "
               "run [--quiet] CMD ARGS...\n");
  return 2;
}

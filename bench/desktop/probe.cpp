// quimbo_bench_probe: launches a desktop program under the current X server and watches it from
// outside, the same way for any program, so two players compare on equal terms.
//
//   quimbo_bench_probe [--timeout S] [--at S]... [--watch FILE]... [--log FILE] [--smaps FILE] [--painted]
//                      -- CMD ARGS...
//
// Prints map_ms=N, the milliseconds from launch until the first top-level window of at least
// 32 x 32 is mapped (a MapNotify on the root window), and launch_ns=T, the wall-clock time of the
// launch (CLOCK_REALTIME, for marks the program may print itself), then at each --at S seconds after launch
// one line of what /proc says about the program's whole process tree:
//   at_s=S procs=P threads=T hwm_mb=M rss_mb=R cpu_s=C run_s=U vcsw=V nvcsw=N snd_fds=D held=H bytes=B
// (cpu_s: user + system in clock ticks, ended threads included; run_s: time on a processor of
// the threads alive now, to the nanosecond; vcsw, nvcsw: voluntary and involuntary context
// switches of the threads alive now; held: descriptors open on a --watch file; bytes: the first
// watched file's size, -1 if none). From the second --at on, the line goes on with what the
// threads did since the first --at: win_vcsw=V win_nvcsw=N win_run_s=U, counted for the threads
// alive now, each over the part of the window it was alive (started since: from its start);
// threads that ended in the window are left out and counted in win_ended=E (win_kept=K alive at
// both ends, win_started=S).
// With --painted, after map_ms it prints paint_ms=N: the milliseconds from launch until that
// window's content (read back from the X server every 2 ms) holds at least 16 colours, so a
// window mapped black or blank counts only once it shows its face.
// With --smaps, at the last --at the tree's resident memory by mapping goes to FILE (smaps.h).
// Then ends the program (SIGTERM to its process group, SIGKILL after 3 s). Exit status 1 when
// the window never maps or the program ends before the last snapshot.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "proc_tree.h"
#include "smaps.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  double timeout = 20;
  std::vector<double> at;
  std::vector<std::string> watched;
  std::string log = "/dev/null";
  std::string smaps;
  bool painted = false;
  char** command = nullptr;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--painted") {
      o.painted = true;
      continue;
    }
    if (a == "--") {
      if (i + 1 >= argc) return false;
      o.command = argv + i + 1;
      return true;
    }
    if (i + 1 >= argc) return false;
    if (a == "--timeout") o.timeout = std::atof(argv[++i]);
    else if (a == "--at") o.at.push_back(std::atof(argv[++i]));
    else if (a == "--watch") o.watched.emplace_back(argv[++i]);
    else if (a == "--log") o.log = argv[++i];
    else if (a == "--smaps") o.smaps = argv[++i];
    else return false;
  }
  return false;
}

pid_t Launch(const Options& o) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  const int out = open(o.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
    close(out);
  }
  execvp(o.command[0], o.command);
  std::perror(o.command[0]);
  _exit(127);
}

bool Exited(pid_t pid, int& status) { return waitpid(pid, &status, WNOHANG) == pid; }

// Waits for the first mapped child of the root window of at least 32 x 32 (kept in `mapped`); -1
// on timeout or when the program ends first.
double WaitForMap(xcb_connection_t* x, Clock::time_point start, pid_t pid, double timeout, int& status,
                  xcb_window_t& mapped) {
  const int fd = xcb_get_file_descriptor(x);
  for (;;) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
      const bool map = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
      const xcb_window_t window = map ? reinterpret_cast<xcb_map_notify_event_t*>(e)->window : 0;
      std::free(e);
      if (!map) continue;
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
      const bool big = g && g->width >= 32 && g->height >= 32;
      std::free(g);
      if (big) {
        mapped = window;
        return ms;
      }
    }
    if (xcb_connection_has_error(x) || Exited(pid, status)) return -1;
    const double left = timeout * 1000 - std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (left <= 0) return -1;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min(left, 50.0)));
  }
}

// Distinct pixel values in the window's content (every 3rd pixel of every 3rd row); 0 when it
// cannot be read.
size_t Colours(xcb_connection_t* x, xcb_window_t window) {
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
  if (!g) return 0;
  const uint16_t w = g->width, h = g->height;
  std::free(g);
  xcb_get_image_reply_t* image =
      xcb_get_image_reply(x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0u), nullptr);
  if (!image) return 0;
  const uint8_t* data = xcb_get_image_data(image);
  const size_t bytes = static_cast<size_t>(xcb_get_image_data_length(image));
  std::vector<uint32_t> seen;
  if (bytes >= size_t(w) * h * 4) {
    for (size_t y = 0; y < h; y += 3) {
      for (size_t px = 0; px < w; px += 3) {
        uint32_t v;
        std::memcpy(&v, data + (y * w + px) * 4, 4);
        seen.push_back(v & 0xFFFFFFu);
      }
    }
  }
  std::free(image);
  std::sort(seen.begin(), seen.end());
  return static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

// Waits until the window shows at least 16 colours; -1 on timeout or when the program ends.
double WaitForPaint(xcb_connection_t* x, xcb_window_t window, Clock::time_point start, pid_t pid, double timeout,
                    int& status) {
  for (;;) {
    if (Colours(x, window) >= 16) return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (xcb_connection_has_error(x) || Exited(pid, status)) return -1;
    if (std::chrono::duration<double>(Clock::now() - start).count() > timeout) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Stop(pid_t pid) {
  kill(-pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300; ++i) {
    if (Exited(pid, status)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, &status, 0);
}

long long FileBytes(const std::vector<std::string>& watched) {
  struct stat st{};
  if (watched.empty() || stat(watched.front().c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: quimbo_bench_probe [--timeout S] [--at S]... [--watch FILE]... [--log FILE] [--smaps FILE] [--painted] -- CMD ARGS...\n");
    return 2;
  }
  std::sort(o.at.begin(), o.at.end());
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "cannot reach the X server\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask));

  timespec launchWall{};
  clock_gettime(CLOCK_REALTIME, &launchWall);
  const auto start = Clock::now();
  const pid_t pid = Launch(o);
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  int status = 0;
  xcb_window_t mapped = 0;
  const double ms = WaitForMap(x, start, pid, o.timeout, status, mapped);
  const double paintMs = ms >= 0 && o.painted ? WaitForPaint(x, mapped, start, pid, o.timeout, status) : -1;
  xcb_disconnect(x);
  if (ms < 0) {
    std::fprintf(stderr, "%s: no window mapped (%s)\n", o.command[0],
                 Exited(pid, status) || WIFEXITED(status) || WIFSIGNALED(status) ? "ended or timed out" : "timed out");
    Stop(pid);
    return 1;
  }
  std::printf("map_ms=%.1f launch_ns=%lld", ms, static_cast<long long>(launchWall.tv_sec) * 1000000000LL + launchWall.tv_nsec);
  if (o.painted) std::printf(" paint_ms=%.1f", paintMs);
  std::printf("\n");
  std::fflush(stdout);

  std::optional<quimbo::bench::TreeStats> first;
  for (const double at : o.at) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at)));
    if (Exited(pid, status)) {
      std::fprintf(stderr, "%s ended before %.1f s (status %d)\n", o.command[0], at, status);
      return 1;
    }
    const quimbo::bench::TreeStats s = quimbo::bench::ReadTree(pid, o.watched);
    std::printf("at_s=%.1f procs=%d threads=%d hwm_mb=%.1f rss_mb=%.1f cpu_s=%.3f run_s=%.4f vcsw=%lld nvcsw=%lld snd_fds=%d held=%d bytes=%lld",
                at, s.processes, s.threads, s.hwmKb / 1024.0, s.rssKb / 1024.0, s.cpuSeconds, s.runSeconds, s.voluntary,
                s.involuntary, s.soundDevices, s.heldFiles, FileBytes(o.watched));
    if (first) {
      const quimbo::bench::WindowCounts w = quimbo::bench::Window(*first, s);
      std::printf(" win_vcsw=%lld win_nvcsw=%lld win_run_s=%.4f win_kept=%d win_started=%d win_ended=%d", w.voluntary,
                  w.involuntary, w.runSeconds, w.kept, w.started, w.ended);
    } else {
      first = s;
    }
    std::printf("\n");
    std::fflush(stdout);
    if (!o.smaps.empty() && at == o.at.back() &&
        !quimbo::bench::WriteMappings(quimbo::bench::ReadMappings(quimbo::bench::ProcessTree(pid)), o.smaps)) {
      std::fprintf(stderr, "cannot write %s\n", o.smaps.c_str());
    }
  }
  Stop(pid);
  return 0;
}

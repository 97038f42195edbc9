/*
 * Runs a private X server and the program under test as child processes, and drives the program by
 * starting xdotool once for each action or question. The server has to be up first, because its
 * display number goes into the environment of the program and of the xdotool runs. Answers come
 * back through pipes that are read to their end before the child is reaped. A process id of zero
 * or less means there is no child, and the destructors then leave it alone.
 */
#include "x_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace quimbo::xprogram {

namespace {

// Keeps the '=' with the name: "DISPLAY=:7" gives "DISPLAY=". An entry without '=' gives an empty
// string, because npos + 1 wraps to 0.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=') + 1); }

// The test's environment with `set` put in, and no other display than the private server.
std::vector<std::string> Environment(const std::vector<std::string>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // An inherited Qt platform or Wayland display could take the windows away from the X server
    // that xdotool looks at.
    bool drop = NameOf(entry) == "QT_QPA_PLATFORM=" || NameOf(entry) == "WAYLAND_DISPLAY=";
    // A name given in `set` loses its inherited entry, so the child never sees two values for it.
    for (const std::string& s : set) drop = drop || NameOf(entry) == NameOf(s);
    if (!drop) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// Spawns argv with env; stdout into *out (when given, else /dev/null), stderr into errFile (or /dev/null).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd,
            const std::string& errFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    // The copy on descriptor 1 stays open across exec, while the pipe's own ends, opened with
    // O_CLOEXEC, close there.
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The arrays point into the strings of argv and env, which outlive the spawn call, and both must
  // end in a null pointer.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group, as a desktop starts it
  pid_t pid = -1;
  // posix_spawnp returns its error instead of setting errno and may leave pid undefined, hence the
  // explicit -1.
  if (posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  // kill() with 0 or -1 would signal the test's own group or every process it may reach.
  if (pid <= 0) return;
  // A child that has already ended is reaped here and needs no signal.
  if (waitpid(pid, nullptr, WNOHANG) == pid) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

XServer::XServer() {
  int fds[2];
  // With no pipe display_ stays empty, so Ok() answers false.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // -displayfd: the server picks a free display and writes its number when it is ready.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The server holds none of the test's output, so one left by a test that died cannot keep
  // ctest waiting for the end of that output.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                  const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), const_cast<char*>("-screen"),
                  const_cast<char*>("0"), const_cast<char*>("800x600x24"), nullptr};
  if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Must come before the read: with this write end open, a server that dies early would never give
  // an end of file.
  close(fds[1]);
  // Read a byte at a time up to the newline: "7\n" becomes display ":7". If the server ends
  // without a number, Ok() stays false.
  std::string number;
  char c = 0;
  while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  // SIGTERM lets the server remove its lock file and socket, which SIGKILL would leave behind.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

Program::Program(const XServer& x, const std::string& configHome, const std::vector<std::string>& arguments,
                 const std::string& errFile)
    : display_(x.Display()) {
  std::vector<std::string> argv{QUIMBO_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Settings and state both go under configHome, and SDL's dummy driver needs no sound device.
  pid_ = Spawn(argv, Environment({"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + configHome, "XDG_STATE_HOME=" + configHome + "/state",
                                   "SDL_AUDIODRIVER=dummy"}),
               -1, errFile);
}

Program::~Program() { Stop(pid_); }

std::string Program::Xdo(const std::vector<std::string>& arguments) const {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const pid_t pid = Spawn(argv, Environment({"DISPLAY=" + display_}), fds[1], std::string());
  // The read loop ends only when no write end is left, so this one goes first. If the spawn
  // failed, the loop then ends at once with an empty answer.
  close(fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
  close(fds[0]);
  // Reaped only after the output is drained, as a child blocked on a full pipe would never exit.
  if (pid > 0) waitpid(pid, nullptr, 0);
  return out;
}

std::vector<std::string> Program::VisibleWindows() const {
  std::vector<std::string> names;
  std::istringstream ids(Xdo({"search", "--onlyvisible", "--pid", std::to_string(pid_)}));
  for (std::string id; std::getline(ids, id);) {
    std::string name = Xdo({"getwindowname", id});
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(name);
  }
  return names;
}

// The count must match exactly, so 0 is true before the first window shows. Only the sleeps count
// towards limitMs; the xdotool runs come on top.
bool Program::WaitForWindows(size_t count, int limitMs) const {
  for (int waited = 0; waited < limitMs; waited += 50) {
    if (VisibleWindows().size() == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void Program::Click(int x, int y) const { Xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }
void Program::Type(const std::string& text) const { Xdo({"type", "--delay", "5", text}); }
void Program::Key(const std::string& key) const { Xdo({"key", key}); }

int Program::Wait(int limitMs) {
  for (int waited = 0; waited < limitMs; waited += 20) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The id is free for reuse once reaped, so the destructor must not signal it.
      pid_ = -1;
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

}  // namespace quimbo::xprogram

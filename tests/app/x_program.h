// The real program on a private X server, driven as a user drives it: the pointer moved and
// clicked at face points and keys typed through the server's test extension (xdotool), the
// program's windows seen as any window manager sees them. For the cases that need the program's
// own process (signals, a crash would end the test) and real input.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quimbo::xprogram {

// A private Xvfb for the object's life.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool Ok() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The program on that server with XDG_CONFIG_HOME=configHome and `arguments`; its stderr goes
// to errFile. Killed (SIGKILL) if it is still running when this goes.
class Program {
 public:
  Program(const XServer& x, const std::string& configHome, const std::vector<std::string>& arguments,
          const std::string& errFile);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  pid_t Pid() const { return pid_; }
  // The names of its visible windows, as the window system has them.
  std::vector<std::string> VisibleWindows() const;
  bool WaitForWindows(size_t count, int limitMs = 30000) const;
  // A left click at the screen point, or keys typed into the focused window.
  void Click(int x, int y) const;
  void Type(const std::string& text) const;
  void Key(const std::string& key) const;
  // Waits for the end; the wait status, or -1 if it still runs after limitMs.
  int Wait(int limitMs = 60000);

 private:
  std::string Xdo(const std::vector<std::string>& arguments) const;
  std::string display_;
  pid_t pid_ = -1;
};

}  // namespace quimbo::xprogram

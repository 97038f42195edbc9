// A session bus of the test's own: `dbus-daemon --session` started for the object's life, its
// address read from the daemon, and the daemon ended (by its process id) when the object goes.
// SpawnBound starts the programs of a test so that they cannot outlive it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace quimbo::testing {

// Starts `path` with `argv` and `envp` (PATH searched when `search`), its stdout and stderr on
// the descriptors given (-1: as the test's). The child is killed when the test ends however it
// ends (a timeout, a crash), and holds none of the test's other descriptors, such as a lock its
// caller took: a program left running would hold them for ever. 0 when it could not start.
inline pid_t SpawnBound(const char* path, char* const argv[], char* const envp[], int outFd, int errFd,
                        bool search = false) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid < 0 ? 0 : pid;
  // The child: only calls that are safe after a fork in a threaded process.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  if (outFd >= 0) ::dup2(outFd, 1);
  if (errFd >= 0) ::dup2(errFd, 2);
  ::close_range(3, ~0U, 0);
  if (search) {
    ::execvpe(path, argv, envp);
  } else {
    ::execve(path, argv, envp);
  }
  ::_exit(127);
}

class PrivateBus {
 public:
  PrivateBus() {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    char program[] = "dbus-daemon";
    char session[] = "--session";
    char nofork[] = "--nofork";
    char print[] = "--print-address=1";
    char* argv[] = {program, session, nofork, print, nullptr};
    pid_ = SpawnBound(program, argv, environ, pipeFds[1], -1, true);
    ::close(pipeFds[1]);
    char c = 0;
    while (pid_ != 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(pipeFds[0]);
  }
  ~PrivateBus() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the daemon could not be started.
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = 0;
  std::string address_;
};

}  // namespace quimbo::testing

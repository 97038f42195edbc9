// Threading: see quit_signals.h. The handler touches only lock-free atomics, write() and
// sigaction()/raise(), all safe in a signal handler.
#include "platform/system/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace quimbo::system {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

int quitPipe[2] = {-1, -1};
std::atomic<int> caught{0};  // the first signal
std::atomic<int> held{0};    // a later one that arrived during a hold
std::atomic<int> holds{0};
std::atomic<long long> caughtAtNs{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);

// `timeout` signals the program and then its whole group, and a logout sends SIGHUP right after
// SIGTERM: a signal this soon after the first is the same request, not an order to end at once.
constexpr long long kSameRequestNs = 2'000'000'000;

long long NowNs() {
  timespec t {};
  ::clock_gettime(CLOCK_MONOTONIC, &t);  // safe in a signal handler
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Inside the handler the signal is blocked, so it ends the program as the handler returns.
void EndBy(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  for (int s : kQuitSignals) ::sigaction(s, &fallback, nullptr);
  ::raise(signal);
}

void OnQuitSignal(int signal) {
  long long never = 0;
  caughtAtNs.compare_exchange_strong(never, NowNs());  // set before any signal is counted
  int none = 0;
  if (caught.compare_exchange_strong(none, signal)) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
    return;
  }
  if (NowNs() - caughtAtNs.load() < kSameRequestNs) return;  // the close it asked for goes on
  if (holds.load() > 0) {
    held.store(signal);
    return;
  }
  EndBy(signal);  // should the orderly close ever hang
}

}  // namespace

void CatchQuitSignals(std::function<void()> onQuit) {
  if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, onQuit = std::move(onQuit)] {
    char byte = 0;
    while (::read(quitPipe[0], &byte, 1) > 0) {
    }
    notifier->setEnabled(false);
    onQuit();
  });
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kQuitSignals) sigaddset(&action.sa_mask, s);  // one handler at a time
  action.sa_flags = SA_RESTART;
  for (int s : kQuitSignals) ::sigaction(s, &action, nullptr);
}

int CaughtQuitSignal() { return caught.load(); }

void EndByCaughtQuitSignal() {
  if (const int signal = caught.load(); signal != 0) EndBy(signal);
}

HoldQuitSignals::HoldQuitSignals() { holds.fetch_add(1); }

HoldQuitSignals::~HoldQuitSignals() {
  if (holds.fetch_sub(1) != 1) return;
  if (const int signal = held.exchange(0); signal != 0) EndBy(signal);
}

}  // namespace quimbo::system

/*
 * Hands each message to the installed sink, or writes it to stderr when there is none, under one
 * mutex shared with SetSink.
 */
#include "platform/base/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace quimbo::log {

namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

Sink& CurrentSink() {
  static Sink sink;
  return sink;
}

}  // namespace

void Log(Level level, std::string_view module, std::string_view message) {
  std::lock_guard lock(SinkMutex());
  // The sink runs with the mutex held, so it must not call Log or SetSink itself.
  if (const Sink& sink = CurrentSink()) {
    sink(level, module, message);
    return;
  }
  if (level == Level::kDebug && !std::getenv("QUIMBO_DEBUG")) return;
  std::string line = "quimbo: ";
  line.append(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);  // one write per line: threads do not mix
}

void SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  CurrentSink() = std::move(sink);
}

}  // namespace quimbo::log

// The player tests' fixture: a card on the null device, generated files, and spinning the Qt
// event loop while the engine's events arrive.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <string>

#include "platform/card/null_backend.h"
#include "platform/card/sound_card.h"
#include "playback/media_player2.h"
#include "test_media.h"

namespace quimbo {

namespace tm = quimbo::testmedia;

class Player2Fixture : public ::testing::Test {
 protected:
  // The application the events are queued to, made once per test program.
  template <class Application>
  static void MakeApplication() {
    static int argc = 1;
    static char name[] = "media_player2_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new Application(argc, argv);
  }
  std::shared_ptr<card::SoundCard> Card() {
    return std::make_shared<card::SoundCard>(std::make_unique<card::NullBackend>());
  }
  std::string Sine(const char* name, double seconds, tm::AudioFormat f = tm::AudioFormat::kWavS16) {
    const std::string path = dir_.File(name);
    tm::WriteAudio(path, tm::Sine(440, 0.5, seconds, 48000, 2), f);
    return path;
  }
  // Runs the Qt event loop until `pred` or the time is up.
  template <typename Pred>
  bool Spin(Pred pred, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(2);
    }
    return pred();
  }
  void SpinFor(int ms) {
    Spin([] { return false; }, ms);
  }
  tm::TempDir dir_;
};

}  // namespace quimbo

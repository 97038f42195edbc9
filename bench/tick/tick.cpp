// One timer drawing pass of the running face as the user pays for it, on Qt's offscreen
// platform (or the X server that QT_QPA_PLATFORM names): the atlas load, the painters in their
// order copying into the window surface, then the present, that is the paint event that the pass
// asks for copying the changed pixels into the window's backing store and flushing it.
//   TimerPass          the built-in atlas (the usual case)
//   TimerPassSkinFile  a skin file, which is looked at on disk at every pass
//   TimerPassColdAtlas the atlas decoded afresh at every pass (no cache): the worst case
//   TimerPassWholeFace the usual pass followed by a present of the whole window, as after the
//                      face is invalidated: the most a present can cost
// The counter "presents" is the paint events per pass: 0 means the painters changed no pixel.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>

#include <benchmark/benchmark.h>

#include "app/pelorix_app.h"
#include "face/skin_atlas.h"

#if QUIMBO_HAVE_RESOURCES
#include "init_resources.h"
#endif

namespace {

quimbo::CPelorixView* view = nullptr;

// Counts the view's paint events.
class PaintCounter : public QObject {
 public:
  long long paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};
PaintCounter* counter = nullptr;

// The pass as the timer event runs it, then the update it posted, delivered now (the event loop
// would deliver it right after the timer event).
void Pass() {
  view->OnTimer();
  QCoreApplication::sendPostedEvents();
}

void Report(benchmark::State& state, long long paintsBefore) {
  state.counters["presents"] =
      benchmark::Counter(static_cast<double>(counter->paints - paintsBefore) / static_cast<double>(state.iterations()));
}

void TimerPass(benchmark::State& state) {
  view->Skins().Skin().file.clear();
  const long long before = counter->paints;
  for (auto _ : state) Pass();
  Report(state, before);
}
BENCHMARK(TimerPass)->Unit(benchmark::kMicrosecond);

void TimerPassSkinFile(benchmark::State& state) {
  const QString path = QDir::temp().filePath(QStringLiteral("quimbo-bench-skin-%1.bmp").arg(QCoreApplication::applicationPid()));
  quimbo::LoadAtlas(QString(), quimbo::ResourceModule::Program()).save(path, "BMP");
  view->Skins().Skin().file = path;
  const long long before = counter->paints;
  for (auto _ : state) Pass();
  Report(state, before);
  view->Skins().Skin().file.clear();
  QFile::remove(path);
}
BENCHMARK(TimerPassSkinFile)->Unit(benchmark::kMicrosecond);

void TimerPassColdAtlas(benchmark::State& state) {
  view->Skins().Skin().file.clear();
  const long long before = counter->paints;
  for (auto _ : state) {
    quimbo::ClearAtlasCache();
    Pass();
  }
  Report(state, before);
}
BENCHMARK(TimerPassColdAtlas)->Unit(benchmark::kMicrosecond);

void TimerPassWholeFace(benchmark::State& state) {
  view->Skins().Skin().file.clear();
  const long long before = counter->paints;
  for (auto _ : state) {
    view->OnTimer();
    view->update();
    QCoreApplication::sendPostedEvents();
  }
  Report(state, before);
}
BENCHMARK(TimerPassWholeFace)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
#if QUIMBO_HAVE_RESOURCES
  quimbo::InitResources();
#endif
  quimbo::CPelorixApp app;
  if (!app.InitInstance()) return 1;
  QApplication::processEvents();
  view = app.View();
  PaintCounter paints;
  counter = &paints;
  view->installEventFilter(&paints);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  view->removeEventFilter(&paints);
  return 0;
}

// One timer drawing pass of the running face, on Qt's offscreen platform: the atlas load and the
// painters in their order, as the 300-ms timer runs them.
//   TimerPass          the built-in atlas (the usual case)
//   TimerPassSkinFile  a skin file, which is looked at on disk at every pass
//   TimerPassColdAtlas the atlas decoded afresh at every pass (no cache): the worst case
#include <QApplication>
#include <QDir>
#include <QImage>

#include <benchmark/benchmark.h>

#include "app/pelorix_app.h"
#include "face/skin_atlas.h"

#if QUIMBO_HAVE_RESOURCES
#include "init_resources.h"
#endif

namespace {

quimbo::CPelorixView* view = nullptr;

void TimerPass(benchmark::State& state) {
  quimbo::skinFile.clear();
  for (auto _ : state) view->OnTimer();
}
BENCHMARK(TimerPass)->Unit(benchmark::kMicrosecond);

void TimerPassSkinFile(benchmark::State& state) {
  const QString path = QDir::temp().filePath(QStringLiteral("quimbo-bench-skin-%1.bmp").arg(QCoreApplication::applicationPid()));
  quimbo::LoadAtlas(QString(), quimbo::ResourceModule::Program()).save(path, "BMP");
  quimbo::skinFile = path;
  for (auto _ : state) view->OnTimer();
  quimbo::skinFile.clear();
  QFile::remove(path);
}
BENCHMARK(TimerPassSkinFile)->Unit(benchmark::kMicrosecond);

void TimerPassColdAtlas(benchmark::State& state) {
  quimbo::skinFile.clear();
  for (auto _ : state) {
    quimbo::ClearAtlasCache();
    view->OnTimer();
  }
}
BENCHMARK(TimerPassColdAtlas)->Unit(benchmark::kMicrosecond);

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

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// A program that loses 4 KB inside a Qt timer handler, as a faulty event handler would. The leak
// checker must report it under the project's suppressions: no rule may hide what our handlers
// lose just because Qt is on the stack.
#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>

namespace {
void* volatile lost = nullptr;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTimer::singleShot(0, [] {
    lost = std::malloc(4096);
    lost = nullptr;
    QCoreApplication::quit();
  });
  return app.exec();
}

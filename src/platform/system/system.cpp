/*
 * Asks Qt for the primary screen's size and the program's path; the path calls need the
 * application object to exist first.
 */
#include "platform/system/system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace quimbo::system {

QSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(0, 0);
}

QString ProgramPath() { return QCoreApplication::applicationFilePath(); }

QString ProgramDir() { return QFileInfo(ProgramPath()).absolutePath(); }

}  // namespace quimbo::system

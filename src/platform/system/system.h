// System services the program calls: the primary screen's size, the running program's own path.
// File dialogs and message boxes join here when their commands are built.
#pragma once

#include <QSize>
#include <QString>

namespace quimbo::system {

// Size of the primary screen in pixels; 0 × 0 when there is no screen.
QSize ScreenSize();
// Full path of the running program file, and the folder that holds it (no trailing separator).
QString ProgramPath();
QString ProgramDir();

}  // namespace quimbo::system

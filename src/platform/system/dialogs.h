// The file dialogs and the file-error box, on the program's main window. File names are bytes in
// the file system's own encoding, so a name that is not valid UTF-8 comes back unchanged.
//
// Threading: UI thread only; each call is modal (the timer keeps running behind it).
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quimbo::system {

struct FileFilter {
  QString label;    // "All Files", "PlayList File"
  QString pattern;  // "*", "*.pla"
};

// An existing file, or nullopt when cancelled. `defaultSuffix` is added to a name typed without one.
std::optional<std::string> GetOpenFileName(QWidget* parent, const FileFilter& filter, const QString& defaultSuffix);
// Existing files in the order the dialog gives them; empty when cancelled.
std::vector<std::string> GetOpenFileNames(QWidget* parent, const FileFilter& filter);
// A name to write; the dialog asks before an existing file is replaced.
std::optional<std::string> GetSaveFileName(QWidget* parent, const FileFilter& filter, const QString& defaultSuffix);
// The same with a choice of filters, the first one chosen at first. A name typed without an
// extension takes the chosen filter's first one ("*.m3u *.m3u8": m3u), else `defaultSuffix`.
std::optional<std::string> GetOpenFileName(QWidget* parent, const std::vector<FileFilter>& filters,
                                           const QString& defaultSuffix);
std::optional<std::string> GetSaveFileName(QWidget* parent, const std::vector<FileFilter>& filters,
                                           const QString& defaultSuffix);

// A message box naming the file and the cause (errno's text).
void FileErrorBox(QWidget* parent, const std::string& path, int error, bool writing);

}  // namespace quimbo::system

// Threading: UI thread only (see dialogs.h).
#include "platform/system/dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>


#include "platform/base/bounded_read.h"

namespace quimbo::system {

namespace {

QString FilterText(const FileFilter& f) { return f.label + QStringLiteral(" (") + f.pattern + QLatin1Char(')'); }

std::string Bytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

// One dialog, set up the same way for every command.
std::vector<std::string> Run(QWidget* parent, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
                             const FileFilter& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(accept);
  dialog.setFileMode(mode);
  dialog.setNameFilter(FilterText(filter));
  if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
  dialog.setObjectName(QStringLiteral("quimboFileDialog"));
  std::vector<std::string> names;
  if (dialog.exec() != QDialog::Accepted) return names;
  for (const QString& name : dialog.selectedFiles()) names.push_back(Bytes(name));
  return names;
}

}  // namespace

std::optional<std::string> GetOpenFileName(QWidget* parent, const FileFilter& filter, const QString& defaultSuffix) {
  std::vector<std::string> names = Run(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, filter, defaultSuffix);
  if (names.empty()) return std::nullopt;
  return names.front();
}

std::vector<std::string> GetOpenFileNames(QWidget* parent, const FileFilter& filter) {
  return Run(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, filter, QString());
}

std::optional<std::string> GetSaveFileName(QWidget* parent, const FileFilter& filter, const QString& defaultSuffix) {
  std::vector<std::string> names = Run(parent, QFileDialog::AcceptSave, QFileDialog::AnyFile, filter, defaultSuffix);
  if (names.empty()) return std::nullopt;
  return names.front();
}

void FileErrorBox(QWidget* parent, const std::string& path, int error, bool writing) {
  const QString name = QFile::decodeName(QByteArray::fromStdString(path));
  const QString text = (writing ? QStringLiteral("%1 could not be written:\n%2")
                                : QStringLiteral("%1 could not be read:\n%2"))
                           .arg(name, QString::fromLocal8Bit(files::ReadErrorText(error).c_str()));
  QMessageBox::warning(parent, QCoreApplication::applicationName(), text);
}

}  // namespace quimbo::system

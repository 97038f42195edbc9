// Threading: UI thread only (see dialogs.h).
#include "platform/system/dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>


#include "platform/base/bounded_read.h"

namespace quimbo::system {

namespace {

// Qt takes the patterns from the parentheses: "All Files" and "*" give "All Files (*)".
QString FilterText(const FileFilter& f) { return f.label + QStringLiteral(" (") + f.pattern + QLatin1Char(')'); }

std::string Bytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The first extension of a filter's pattern ("*.m3u *.m3u8": "m3u"), or `otherwise`.
QString SuffixOf(const FileFilter& filter, const QString& otherwise) {
  const QString first = filter.pattern.section(QLatin1Char(' '), 0, 0);
  // A pattern with no usable extension falls through: "*" lacks the dot, "*." has nothing after
  // it, and "*.*" has a second star. "*.tar.gz" gives "tar.gz".
  if (first.startsWith(QStringLiteral("*.")) && first.size() > 2 && !first.mid(1).contains(QLatin1Char('*'))) {
    return first.mid(2);
  }
  return otherwise;
}

// One dialog, set up the same way for every command.
std::vector<std::string> Run(QWidget* parent, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
                             const std::vector<FileFilter>& filters, const QString& defaultSuffix) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(accept);
  dialog.setFileMode(mode);
  QStringList texts;
  for (const FileFilter& filter : filters) texts << FilterText(filter);
  dialog.setNameFilters(texts);
  if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
  if (accept == QFileDialog::AcceptSave && !defaultSuffix.isEmpty()) {
    // Saving: the chosen filter says which format a name without an extension is written in.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters, texts, defaultSuffix](const QString& text) {
      // texts was filled in the order of filters, so a position in one is valid in the other. The
      // lambda holds filters by reference, which is sound because the dialog ends before this
      // function returns.
      const qsizetype at = texts.indexOf(text);
      if (at >= 0) dialog.setDefaultSuffix(SuffixOf(filters[static_cast<size_t>(at)], defaultSuffix));
    });
  }
  dialog.setObjectName(QStringLiteral("quimboFileDialog"));
  std::vector<std::string> names;
  // Runs a nested event loop until the dialog closes. A cancelled dialog gives an empty list,
  // which the single-name callers turn into nullopt.
  if (dialog.exec() != QDialog::Accepted) return names;
  for (const QString& name : dialog.selectedFiles()) names.push_back(Bytes(name));
  return names;
}

}  // namespace

std::optional<std::string> GetOpenFileName(QWidget* parent, const std::vector<FileFilter>& filters,
                                           const QString& defaultSuffix) {
  std::vector<std::string> names = Run(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, filters, defaultSuffix);
  if (names.empty()) return std::nullopt;
  return names.front();
}
std::optional<std::string> GetOpenFileName(QWidget* parent, const FileFilter& filter, const QString& defaultSuffix) {
  // Naming the vector type picks the overload above; passing the filter itself would call this
  // function again.
  return GetOpenFileName(parent, std::vector<FileFilter>{filter}, defaultSuffix);
}

std::vector<std::string> GetOpenFileNames(QWidget* parent, const FileFilter& filter) {
  // The empty suffix leaves the dialog's default suffix unset.
  return Run(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, {filter}, QString());
}

std::optional<std::string> GetSaveFileName(QWidget* parent, const std::vector<FileFilter>& filters,
                                           const QString& defaultSuffix) {
  // AnyFile lets the user type a name that does not exist yet, and AcceptSave makes Run change the
  // suffix with the chosen filter.
  std::vector<std::string> names = Run(parent, QFileDialog::AcceptSave, QFileDialog::AnyFile, filters, defaultSuffix);
  if (names.empty()) return std::nullopt;
  return names.front();
}
std::optional<std::string> GetSaveFileName(QWidget* parent, const FileFilter& filter, const QString& defaultSuffix) {
  return GetSaveFileName(parent, std::vector<FileFilter>{filter}, defaultSuffix);
}

void FileErrorBox(QWidget* parent, const std::string& path, int error, bool writing) {
  // The reverse of Bytes, for display only.
  const QString name = QFile::decodeName(QByteArray::fromStdString(path));
  // Both values go into a single arg call, which fills the two places in one pass. With two
  // chained calls, a file name containing "%2" would have the error text put into it.
  const QString text = (writing ? QStringLiteral("%1 could not be written:\n%2")
                                : QStringLiteral("%1 could not be read:\n%2"))
                           .arg(name, QString::fromLocal8Bit(files::ReadErrorText(error).c_str()));
  QMessageBox::warning(parent, QCoreApplication::applicationName(), text);
}

}  // namespace quimbo::system

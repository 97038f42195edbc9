/*
 * Looks up bitmaps, strings, menus and dialogs by id under a root in Qt's resource tree, and loads
 * language bundles into that tree. A bundle passes a check of its bytes, is registered under a
 * root of its own, and then has its contents parsed; a refusal at any of these steps leaves
 * nothing registered. Copies of a module share one State, so releasing one copy releases them all.
 * The menu and dialog parsers serve both the check at load and the later lookups, so both follow
 * the same rules.
 */
#include "platform/resources/resource_module.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QResource>
#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/base/bounded_read.h"
#include "platform/resources/rcc_check.h"

namespace quimbo {

struct ResourceModule::State {
  QString root;         // ":/quimbo" or ":/bundle<N>/quimbo"
  QString bundlePath;   // empty for the program and for modules made with AtRoot
  QString mapRoot;      // where the bundle is registered
  // Must not be modified while registered: a change could move the bytes away from the address Qt
  // holds, and unregistering needs that same address together with mapRoot.
  QByteArray rcc;       // the bundle's bytes as checked; Qt reads them in place while registered
  bool program = false;
  bool released = false;
  // Set after the first read of strings.txt, found or not, and also by Release, which keeps String
  // from opening the file again.
  bool stringsLoaded = false;
  QHash<int, QString> strings;
};

namespace {

// The program's own menus and dialogs have a few dozen lines; a bundle declaring thousands would
// freeze the menu or overflow the stack of the dialog's painting.
constexpr qsizetype kMaxMenuItems = 256;
constexpr qsizetype kMaxDialogControls = 256;

// Lenient, unlike ParseMenu and ParseDialog: a line that does not fit is skipped and the others
// still load. The text is everything after the first tab, further tabs included, and a repeated id
// keeps its last text.
void ParseStrings(const QByteArray& data, QHash<int, QString>& out) {
  for (const QByteArray& rawLine : data.split('\n')) {
    QByteArray line = rawLine;
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype tab = line.indexOf('\t');
    // Covers both a line without a tab (-1) and one that starts with it (0), where there is no id
    // to read.
    if (tab <= 0) continue;
    bool ok = false;
    const int id = line.left(tab).trimmed().toInt(&ok);
    if (!ok) continue;
    out.insert(id, QString::fromUtf8(line.mid(tab + 1)));
  }
}

// The text lines of a resource file, without comments and blank lines; nothing when the file is
// missing or is not UTF-8.
std::optional<QStringList> TextLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray data = f.readAll();
  // Stateless makes a sequence cut off at the end of the data count as an error, instead of being
  // kept for a next call that does not come.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(data);
  if (utf8.hasError()) return std::nullopt;
  QStringList lines;
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    lines.append(line);
  }
  // An empty file gives an empty list, which is distinct from the nullopt of a missing one:
  // ParseMenu accepts it as a menu without items, ParseDialog refuses it.
  return lines;
}

// All or nothing: one bad line refuses the whole menu. "101<TAB>Open" becomes command 101 with the
// text "Open".
std::optional<std::vector<MenuItem>> ParseMenu(const QStringList& lines) {
  if (lines.size() > kMaxMenuItems) return std::nullopt;
  std::vector<MenuItem> items;
  for (const QString& line : lines) {
    if (line.trimmed() == QLatin1String("-")) {
      items.push_back({0, {}, true});
      continue;
    }
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    bool ok = false;
    const int command = tab > 0 ? line.left(tab).trimmed().toInt(&ok) : 0;
    // Without a tab ok is still false, so the line is refused here too. Zero is refused because it
    // is the command of separators.
    if (!ok || command <= 0) return std::nullopt;
    items.push_back({command, line.mid(tab + 1), false});
  }
  return items;
}

std::optional<DialogTemplate> ParseDialog(const QStringList& lines) {
  // The first line is the head, so 257 lines are the most that pass. The empty test comes first
  // because front() needs a line.
  if (lines.isEmpty() || lines.size() - 1 > kMaxDialogControls) return std::nullopt;
  const QStringList head = lines.front().split(QLatin1Char('\t'));
  DialogTemplate d;
  bool okW = false, okH = false;
  if (head.size() != 4 || head[0] != QLatin1String("dialog")) return std::nullopt;
  d.caption = head[1];
  d.w = head[2].toInt(&okW);
  d.h = head[3].toInt(&okH);
  // Only the dialog's own size has to be positive; the numbers of a control need only parse.
  if (!okW || !okH || d.w <= 0 || d.h <= 0) return std::nullopt;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList f = lines[i].split(QLatin1Char('\t'));
    // The count is exact, so a control's text cannot contain a tab, and an empty text still needs
    // the tab before it.
    if (f.size() != 7) return std::nullopt;
    DialogControl c;
    bool ok[5] = {};
    c.id = f[0].toInt(&ok[0]);
    c.kind = f[1];
    c.x = f[2].toInt(&ok[1]);
    c.y = f[3].toInt(&ok[2]);
    c.w = f[4].toInt(&ok[3]);
    c.h = f[5].toInt(&ok[4]);
    c.text = f[6];
    for (bool b : ok)
      if (!b) return std::nullopt;
    d.controls.push_back(c);
  }
  return d;
}

// 33,554,432 bytes, used both for the whole file and for each entry in it.
constexpr qint64 kBundleMaxBytes = 32 << 20;
constexpr int kMaxBundleEntries = 4096;  // files and folders; ours hold about ten

// What is wrong with the resources registered under root, or an empty text.
QString CheckBundleContents(const QString& root) {
  bool any = false;
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The extra 1 drops the slash after the root: ":/bundle1/quimbo/menu/5.txt" gives
    // "menu/5.txt".
    const QString name = path.mid(root.size() + 1);
    any = true;
    if (name.startsWith(QLatin1String("bitmap/"))) {
      QImageReader reader(path, "bmp");
      // The size is compared first, so an image of other dimensions is refused before its pixels
      // are decoded.
      if (reader.size() != QSize(300, 520) || reader.read().isNull()) return name + QStringLiteral(" is not a 300 x 520 bitmap");
    } else if (name == QLatin1String("strings.txt")) {
      if (!TextLines(path)) return QStringLiteral("strings.txt is not UTF-8 text");
    } else if (name.startsWith(QLatin1String("menu/"))) {
      const auto lines = TextLines(path);
      // ParseMenu refuses an overlong list as well, but its nullopt carries no reason; testing
      // here gives the exact one.
      if (lines && lines->size() > kMaxMenuItems) return name + QStringLiteral(" has more than %1 items").arg(kMaxMenuItems);
      if (!lines || !ParseMenu(*lines)) return name + QStringLiteral(" is not a menu");
    } else if (name.startsWith(QLatin1String("dialog/"))) {
      const auto lines = TextLines(path);
      if (lines && lines->size() - 1 > kMaxDialogControls) {
        return name + QStringLiteral(" has more than %1 controls").arg(kMaxDialogControls);
      }
      if (!lines || !ParseDialog(*lines)) return name + QStringLiteral(" is not a dialog");
    }
  }
  return any ? QString() : QStringLiteral("it holds no resources");
}

}  // namespace

ResourceModule ResourceModule::Program() {
  // One shared state, so every copy of the program's module compares equal.
  static const std::shared_ptr<State> program = [] {
    auto s = std::make_shared<State>();
    s->root = QStringLiteral(":/quimbo");
    s->program = true;
    return s;
  }();
  return ResourceModule(program);
}

// The empty bundlePath makes Release do nothing here, as this module registered nothing itself.
// Each call makes a new State, so two modules over the same root compare unequal.
ResourceModule ResourceModule::AtRoot(const QString& root) {
  auto s = std::make_shared<State>();
  s->root = root;
  return ResourceModule(s);
}

std::optional<ResourceModule> ResourceModule::LoadBundle(const QString& rccPath, QString* whyNot) {
  // Numbers are not reused, so a bundle loaded again after a release gets a new root, and paths
  // under the old one do not reach it.
  static std::atomic<int> serial{0};
  auto refuse = [whyNot](const QString& why) {
    if (whyNot) *whyNot = why;
    return std::nullopt;
  };
  // Read once, without blocking on a FIFO, checked, and registered from these very bytes: the
  // file may change afterwards without Qt seeing it.
  std::string bytes;
  const int error = files::ReadRegularFile(QFile::encodeName(rccPath).toStdString(), size_t(kBundleMaxBytes), bytes);
  // A missing file is told apart from a bad one by the empty reason.
  if (error == ENOENT) return refuse(QString());
  if (error == files::kNotRegularFile) return refuse(QStringLiteral("not a file"));
  if (error == EFBIG) return refuse(QStringLiteral("larger than 32 MiB"));
  if (error != 0) return refuse(QString::fromStdString(files::ReadErrorText(error)));
  auto s = std::make_shared<State>();
  s->rcc = QByteArray::fromStdString(bytes);
  // Has to come before registerResource, which hands the bytes to Qt's reader.
  if (const QString wrong = CheckResourceFile(s->rcc, kMaxBundleEntries, kBundleMaxBytes); !wrong.isEmpty()) {
    return refuse(wrong);
  }
  const QString mapRoot = QStringLiteral("/bundle%1").arg(++serial);
  const auto* data = reinterpret_cast<const uchar*>(s->rcc.constData());
  if (!QResource::registerResource(data, mapRoot)) return refuse(QStringLiteral("not a resource file"));
  s->root = QStringLiteral(":") + mapRoot + QStringLiteral("/quimbo");
  s->bundlePath = rccPath;
  s->mapRoot = mapRoot;
  const QString wrong = QFileInfo(s->root).isDir() ? CheckBundleContents(s->root) : QStringLiteral("no module inside");
  if (!wrong.isEmpty()) {
    // Must happen before the return, which drops the last reference to the State and frees the
    // bytes Qt points to.
    QResource::unregisterResource(data, mapRoot);
    return refuse(wrong);
  }
  return ResourceModule(s);
}

void ResourceModule::Release() {
  // The released flag makes a second call, also through another copy, harmless to the
  // registration.
  if (state_->program || state_->released || state_->bundlePath.isEmpty()) return;
  QResource::unregisterResource(reinterpret_cast<const uchar*>(state_->rcc.constData()), state_->mapRoot);
  state_->released = true;
  state_->strings.clear();
  // String has no released test of its own; it relies on this flag and the emptied table to answer
  // with an empty text.
  state_->stringsLoaded = true;
}

bool ResourceModule::IsProgram() const { return state_->program; }
QString ResourceModule::Root() const { return state_->root; }
QString ResourceModule::BundlePath() const { return state_->bundlePath; }

QImage ResourceModule::Bitmap(int id) const {
  if (state_->released) return {};
  return QImage(state_->root + QStringLiteral("/bitmap/%1.bmp").arg(id));
}

bool ResourceModule::HasBitmap(int id) const {
  // Tests only that the file exists, not that it decodes.
  return !state_->released && QFile::exists(state_->root + QStringLiteral("/bitmap/%1.bmp").arg(id));
}

// The first call reads and parses the whole table, and later ones only look into it. The table is
// filled from a const method because it lives in the shared State.
QString ResourceModule::String(int id) const {
  if (!state_->stringsLoaded) {
    QFile f(state_->root + QStringLiteral("/strings.txt"));
    if (f.open(QIODevice::ReadOnly)) ParseStrings(f.readAll(), state_->strings);
    state_->stringsLoaded = true;
  }
  return state_->strings.value(id);
}

std::optional<std::vector<MenuItem>> ResourceModule::Menu(int id) const {
  if (state_->released) return std::nullopt;
  const auto lines = TextLines(state_->root + QStringLiteral("/menu/%1.txt").arg(id));
  // A menu that is missing and one that does not parse both give nullopt. The file is read anew on
  // each call.
  return lines ? ParseMenu(*lines) : std::nullopt;
}

std::optional<DialogTemplate> ResourceModule::Dialog(int id) const {
  if (state_->released) return std::nullopt;
  const auto lines = TextLines(state_->root + QStringLiteral("/dialog/%1.txt").arg(id));
  return lines ? ParseDialog(*lines) : std::nullopt;
}

}  // namespace quimbo

#include "platform/resources/resource_module.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QResource>

#include <atomic>

namespace quimbo {

struct ResourceModule::State {
  QString root;         // ":/quimbo" or ":/bundle<N>/quimbo"
  QString bundlePath;   // empty for the program and for modules made with AtRoot
  QString mapRoot;      // where the bundle is registered
  bool program = false;
  bool released = false;
  bool stringsLoaded = false;
  QHash<int, QString> strings;
};

namespace {

void ParseStrings(const QByteArray& data, QHash<int, QString>& out) {
  for (const QByteArray& rawLine : data.split('\n')) {
    QByteArray line = rawLine;
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype tab = line.indexOf('\t');
    if (tab <= 0) continue;
    bool ok = false;
    const int id = line.left(tab).trimmed().toInt(&ok);
    if (!ok) continue;
    out.insert(id, QString::fromUtf8(line.mid(tab + 1)));
  }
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

ResourceModule ResourceModule::AtRoot(const QString& root) {
  auto s = std::make_shared<State>();
  s->root = root;
  return ResourceModule(s);
}

std::optional<ResourceModule> ResourceModule::LoadBundle(const QString& rccPath) {
  static std::atomic<int> serial{0};
  if (!QFileInfo(rccPath).isFile()) return std::nullopt;
  const QString mapRoot = QStringLiteral("/bundle%1").arg(++serial);
  if (!QResource::registerResource(rccPath, mapRoot)) return std::nullopt;
  auto s = std::make_shared<State>();
  s->root = QStringLiteral(":") + mapRoot + QStringLiteral("/quimbo");
  s->bundlePath = rccPath;
  s->mapRoot = mapRoot;
  if (!QFileInfo(s->root).isDir()) {
    QResource::unregisterResource(rccPath, mapRoot);
    return std::nullopt;
  }
  return ResourceModule(s);
}

void ResourceModule::Release() {
  if (state_->program || state_->released || state_->bundlePath.isEmpty()) return;
  QResource::unregisterResource(state_->bundlePath, state_->mapRoot);
  state_->released = true;
  state_->strings.clear();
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
  return !state_->released && QFile::exists(state_->root + QStringLiteral("/bitmap/%1.bmp").arg(id));
}

QString ResourceModule::String(int id) const {
  if (!state_->stringsLoaded) {
    QFile f(state_->root + QStringLiteral("/strings.txt"));
    if (f.open(QIODevice::ReadOnly)) ParseStrings(f.readAll(), state_->strings);
    state_->stringsLoaded = true;
  }
  return state_->strings.value(id);
}

}  // namespace quimbo

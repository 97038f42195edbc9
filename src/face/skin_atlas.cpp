#include "face/skin_atlas.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include "face/bitmap_decode.h"
#include "platform/base/bounded_read.h"
#include "platform/resources/file_names.h"

#include <sys/stat.h>

#include <string>

namespace quimbo {

namespace {

// A skin file or picture larger than this is refused before it is decoded.
constexpr int kSkinAllocationLimitMiB = 64;
constexpr qint64 kSkinFileLimit = qint64(kSkinAllocationLimitMiB) << 20;

struct FileStamp {
  QString path;
  long long size = -1, inode = -1, mtimeNs = -1, ctimeNs = -1;
  bool operator==(const FileStamp&) const = default;
};

struct Cache {
  QHash<QString, SkinAtlas> moduleAtlas;  // by module root; a released bundle's root never returns
  FileStamp fileStamp;
  QString fileModuleRoot;  // the built-in atlas the cached skin was filled from
  SkinAtlas fileAtlas;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

bool Stamp(const QString& path, FileStamp& out) {
  struct stat st {};
  if (::stat(NameBytes(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.path = path;
  out.size = st.st_size;
  out.inode = static_cast<long long>(st.st_ino);
  out.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  out.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return true;
}

// Places src at (0, 0) of base, cropped to the atlas.
SkinAtlas Normalise(const QImage& src, const SkinAtlas& base) {
  SkinAtlas out = base.isNull() ? SkinAtlas() : base.copy();
  if (out.isNull()) {
    out = SkinAtlas(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
    out.fill(Qt::black);
  }
  if (src.isNull()) return out;
  const QRect part = QRect(0, 0, kAtlasWidth, kAtlasHeight).intersected(src.rect());
  const QImage rgb = src.copy(part).convertToFormat(QImage::Format_RGB32);
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(0, 0), rgb);
  return out;
}

SkinAtlas BlackAtlas() {
  SkinAtlas black(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  black.fill(Qt::black);
  return black;
}

SkinAtlas ModuleAtlas(const ResourceModule& module) {
  Cache& cache = TheCache();
  if (auto it = cache.moduleAtlas.constFind(module.Root()); it != cache.moduleAtlas.constEnd()) return *it;

  SkinAtlas atlas;
  const QImage own = module.Bitmap(kBitmapAtlas);
  if (!own.isNull()) {
    SkinAtlas fallback;
    if (own.width() < kAtlasWidth || own.height() < kAtlasHeight) {
      fallback = module.IsProgram() ? BlackAtlas() : ModuleAtlas(ResourceModule::Program());
    }
    atlas = Normalise(own, fallback);
  } else if (!module.IsProgram()) {
    atlas = ModuleAtlas(ResourceModule::Program());
  } else {
    atlas = BlackAtlas();
  }
  cache.moduleAtlas.insert(module.Root(), atlas);
  return atlas;
}

// The skin over base: a bitmap shows every pixel its file really holds and base everywhere else;
// another picture format is decoded whole or not at all; an unreadable file gives base.
SkinAtlas DecodeSkin(const QString& file, const SkinAtlas& base) {
  // Without blocking on a FIFO; the name may hold bytes that are no UTF-8 (file_names.h).
  std::string read;
  if (files::ReadRegularFile(NameBytes(file), size_t(kSkinFileLimit), read) != 0) return base;
  const QByteArray bytes = QByteArray::fromStdString(read);
  SkinAtlas atlas = base.convertToFormat(QImage::Format_RGB32);
  switch (DecodeBitmapInto(bytes, atlas)) {
    case BitmapRead::kDecoded: return atlas;
    case BitmapRead::kUnreadable: return base;
    case BitmapRead::kNotBitmap: break;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kSkinAllocationLimitMiB);
  reader.setDecideFormatFromContent(true);
  const QImage skin = reader.read();
  return skin.isNull() ? base : Normalise(skin, base);
}

}  // namespace

SkinAtlas LoadAtlas(const QString& file, const ResourceModule& module) {
  if (file.isEmpty()) return ModuleAtlas(module);

  Cache& cache = TheCache();
  FileStamp stamp;
  if (!Stamp(file, stamp)) return ModuleAtlas(module);
  if (!cache.fileAtlas.isNull() && cache.fileStamp == stamp && cache.fileModuleRoot == module.Root()) {
    return cache.fileAtlas;
  }

  const SkinAtlas atlas = DecodeSkin(file, ModuleAtlas(module));

  // Only a file that stayed the same while it was read may stand for its stamp.
  FileStamp after;
  if (Stamp(file, after) && after == stamp) {
    cache.fileStamp = stamp;
    cache.fileModuleRoot = module.Root();
    cache.fileAtlas = atlas;
  }
  return atlas;
}

void ClearAtlasCache() { TheCache() = Cache(); }

bool SpriteIsDrawn(const SkinAtlas& atlas, const FaceRectXYWH& cell) {
  const QRect r = QRect(cell.x, cell.y, cell.w, cell.h).intersected(atlas.rect());
  if (r.isEmpty()) return false;
  const QRgb first = atlas.pixel(r.topLeft());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (atlas.pixel(x, y) != first) return true;
  return false;
}

}  // namespace quimbo

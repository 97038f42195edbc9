#include "platform/resources/rcc_check.h"

#include <vector>

namespace quimbo {

namespace {

// The layout Qt's rcc writes: a header of "qres", version, then the offsets of the tree, the
// data and the names (and, from version 3, flags). A tree node is 14 bytes (22 from version 2):
// name offset, flags, then for a directory the child count and first child, for a file its
// locale and data offset. A name is a 16-bit length, a hash and UTF-16 text; an entry is a
// 32-bit size and its bytes, a compressed one starting with its own uncompressed size.
constexpr quint16 kCompressedZlib = 0x01;
constexpr quint16 kDirectory = 0x02;
constexpr quint16 kCompressedZstd = 0x04;

class Reader {
 public:
  explicit Reader(const QByteArray& bytes) : b_(bytes) {}
  qint64 Size() const { return b_.size(); }
  bool Has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= Size() && n <= Size() - at; }
  quint32 U32(qint64 at) const { return quint32(U16(at)) << 16 | U16(at + 2); }
  quint16 U16(qint64 at) const { return quint16(quint8(b_[at]) << 8 | quint8(b_[at + 1])); }
  quint8 U8(qint64 at) const { return quint8(b_[at]); }

 private:
  const QByteArray& b_;
};

// The content size a zstd frame header states; -1 when it states none or is not a frame.
qint64 ZstdContentSize(const Reader& r, qint64 at, qint64 size) {
  if (size < 6 || r.U32(at) != 0x28B52FFD) return -1;  // the magic, little-endian FD 2F B5 28
  const quint8 descriptor = r.U8(at + 4);
  const int fcsFlag = descriptor >> 6;
  const bool singleSegment = descriptor & 0x20;
  const int didBytes = (descriptor & 3) == 3 ? 4 : (descriptor & 3);
  const int fcsBytes = fcsFlag == 0 ? (singleSegment ? 1 : 0) : (1 << fcsFlag);
  const qint64 fcsAt = at + 5 + (singleSegment ? 0 : 1) + didBytes;
  if (fcsBytes == 0 || !r.Has(fcsAt, fcsBytes) || fcsAt + fcsBytes > at + size) return -1;
  quint64 value = 0;
  for (int i = fcsBytes - 1; i >= 0; --i) value = value << 8 | r.U8(fcsAt + i);
  if (fcsBytes == 2) value += 256;
  return value > quint64(1) << 40 ? -1 : qint64(value);
}

// A name that makes a path of its own: not empty, ".", ".." or holding '/' or NUL. An empty name
// would make a folder its own child to whoever walks the paths.
bool PlainName(const Reader& r, qint64 at) {
  const int length = r.U16(at);
  bool dots = true;
  for (int i = 0; i < length; ++i) {
    const quint16 c = r.U16(at + 6 + 2 * qint64(i));
    if (c == 0 || c == u'/') return false;
    dots = dots && c == u'.';
  }
  return length > 0 && !(dots && length <= 2);
}

}  // namespace

QString CheckResourceFile(const QByteArray& rcc, int maxNodes, qint64 maxEntryBytes) {
  const Reader r(rcc);
  if (!r.Has(0, 20) || !rcc.startsWith("qres")) return QStringLiteral("not a resource file");
  const quint32 version = r.U32(4);
  if (version < 1 || version > 3) return QStringLiteral("a resource file of an unknown version");
  if (version >= 3 && !r.Has(0, 24)) return QStringLiteral("a cut resource header");
  const qint64 tree = r.U32(8), data = r.U32(12), names = r.U32(16);
  const qint64 nodeSize = version >= 2 ? 22 : 14;
  if (!r.Has(tree, nodeSize) || !r.Has(data, 0) || !r.Has(names, 0)) return QStringLiteral("its regions lie outside it");

  // Every node reachable from the root, each checked once; a child must come after its parent,
  // so a directory cannot hold itself or an ancestor.
  std::vector<qint64> pending{0};
  int seen = 0;
  while (!pending.empty()) {
    const qint64 node = pending.back();
    pending.pop_back();
    if (++seen > maxNodes) return QStringLiteral("more than %1 entries").arg(maxNodes);
    const qint64 at = tree + node * nodeSize;
    if (!r.Has(at, nodeSize)) return QStringLiteral("an entry outside the file");
    const qint64 name = names + r.U32(at);
    if (!r.Has(name, 6) || !r.Has(name + 6, qint64(r.U16(name)) * 2)) return QStringLiteral("a name outside the file");
    if (node != 0 && !PlainName(r, name)) return QStringLiteral("an entry with an impossible name");
    const quint16 flags = r.U16(at + 4);
    if (flags & kDirectory) {
      const qint64 count = r.U32(at + 6), first = r.U32(at + 10);
      if (count > 0 && first <= node) return QStringLiteral("a folder with impossible entries");
      if (seen + qint64(pending.size()) + count > maxNodes) return QStringLiteral("more than %1 entries").arg(maxNodes);
      for (qint64 child = first; child < first + count; ++child) pending.push_back(child);
      continue;
    }
    const qint64 entry = data + r.U32(at + 10);
    if (!r.Has(entry, 4)) return QStringLiteral("an entry's data outside the file");
    const qint64 size = r.U32(entry);
    if (!r.Has(entry + 4, size)) return QStringLiteral("an entry's data runs past the end of the file");
    if (size > maxEntryBytes) return QStringLiteral("an entry larger than the bundle may be");
    if (flags & kCompressedZlib) {
      if (size < 4 || r.U32(entry + 4) > maxEntryBytes) return QStringLiteral("a compressed entry of impossible size");
    } else if (flags & kCompressedZstd) {
      const qint64 unpacked = ZstdContentSize(r, entry + 4, size);
      if (unpacked < 0 || unpacked > maxEntryBytes) return QStringLiteral("a compressed entry of impossible size");
    }
  }
  return {};
}

}  // namespace quimbo

/*
 * Turns an image into an uncompressed 24-bit BMP. The whole file is built in memory, a 54-byte
 * header through the little-endian Put helpers and then the padded pixel rows, and only then
 * written to disk.
 */
#include <QSaveFile>

#include "skin_painter.h"

namespace atlasgen {
namespace {

void Put16(QByteArray& b, int v) {
  b.append(char(v & 0xff));
  b.append(char((v >> 8) & 0xff));
}
void Put32(QByteArray& b, int64_t v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
}

}  // namespace

// Qt's own BMP writer picks the bit depth itself; the atlas must be 24 bits, so we write it.
bool WriteBmp24(const QImage& image, const QString& path, QString* error) {
  const QImage src = image.convertToFormat(QImage::Format_RGB32);
  const int w = src.width(), h = src.height();
  const int stride = (w * 3 + 3) & ~3;
  // Widened before multiplying, so the product is not computed in int.
  const int64_t pixelBytes = int64_t(stride) * h;
  QByteArray out;
  out.reserve(int(54 + pixelBytes));
  out.append("BM");
  Put32(out, 54 + pixelBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, w);
  Put32(out, h);  // positive: rows bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, pixelBytes);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // The positive height in the header promises the bottom row first.
  for (int y = h - 1; y >= 0; --y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.append(char(qBlue(line[x])));
      out.append(char(qGreen(line[x])));
      out.append(char(qRed(line[x])));
    }
    // Fills the row up to stride: a width of 5 gets one zero byte.
    for (int pad = w * 3; pad < stride; ++pad) out.append('\0');
  }
  // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as it
  // was.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size() || !f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

}  // namespace atlasgen

#include "face/bitmap_decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace quimbo {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

struct Reader {
  const uint8_t* data;
  int64_t size;
  bool Has(int64_t at, int64_t n) const { return at >= 0 && n >= 0 && at <= size && n <= size - at; }
  uint32_t U8(int64_t at) const { return data[at]; }
  uint32_t U16(int64_t at) const { return data[at] | (uint32_t(data[at + 1]) << 8); }
  uint32_t U32(int64_t at) const { return U16(at) | (U16(at + 2) << 16); }
};

// One colour channel given by a bit mask, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  uint32_t Of(uint32_t v) const { return max == 0 ? 0 : uint32_t(uint64_t((v & mask) >> shift) * 255u / max); }
};

struct Header {
  int64_t width = 0, height = 0;  // height > 0 after reading; topDown says the row order
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kRgb;
  int64_t pixelOffset = 0;
  Channel r, g, b;
  std::array<QRgb, 256> palette{};
  int paletteSize = 0;
};

bool ReadHeader(const Reader& in, Header& h) {
  if (!in.Has(0, 18)) return false;
  h.pixelOffset = in.U32(10);
  const int64_t infoSize = in.U32(14);
  int entryBytes = 4;
  if (infoSize == 12) {  // core header
    if (!in.Has(14, 12)) return false;
    h.width = in.U16(18);
    h.height = int16_t(in.U16(20));
    h.bpp = int(in.U16(24));
    entryBytes = 3;
  } else if (infoSize >= 40 && infoSize <= 1024) {
    if (!in.Has(14, infoSize)) return false;
    h.width = int32_t(in.U32(18));
    h.height = int32_t(in.U32(22));
    h.bpp = int(in.U16(28));
    h.compression = in.U32(30);
  } else {
    return false;
  }
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  if (h.width <= 0 || h.height <= 0) return false;
  switch (h.compression) {
    case kRgb: break;
    case kRle8: if (h.bpp != 8) return false; break;
    case kRle4: if (h.bpp != 4) return false; break;
    case kBitFields:
    case kAlphaBitFields: if (h.bpp != 16 && h.bpp != 32) return false; break;
    default: return false;
  }
  if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) return false;

  int64_t after = 14 + infoSize;  // where the masks (for a plain info header) or palette start
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    const int64_t masks = 40 + 14;  // inside a larger header, right after the plain one
    if (!in.Has(masks, 12)) return false;
    h.r = Channel(in.U32(masks));
    h.g = Channel(in.U32(masks + 4));
    h.b = Channel(in.U32(masks + 8));
    if (infoSize == 40) after += h.compression == kAlphaBitFields ? 16 : 12;
  } else if (h.bpp == 16) {
    h.r = Channel(0x7C00), h.g = Channel(0x03E0), h.b = Channel(0x001F);
  } else if (h.bpp == 32) {
    h.r = Channel(0xFF0000), h.g = Channel(0xFF00), h.b = Channel(0xFF);
  }
  if (h.bpp <= 8) {
    const uint32_t used = infoSize >= 40 ? in.U32(46) : 0;
    int64_t count = used == 0 || used > (1u << h.bpp) ? (int64_t(1) << h.bpp) : int64_t(used);
    // Only the entries the file holds, before the pixels.
    const int64_t room = std::min(in.size, std::max(h.pixelOffset, after)) - after;
    count = std::clamp<int64_t>(room / entryBytes, 0, count);
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = after + i * entryBytes;
      h.palette[size_t(i)] = qRgb(int(in.U8(at + 2)), int(in.U8(at + 1)), int(in.U8(at)));
    }
    h.paletteSize = int(count);
  }
  return h.pixelOffset > 0 && h.pixelOffset < in.size;
}

class Target {
 public:
  Target(QImage& into, const Header& h) : into_(into), h_(h) {}
  // Pixel x of file row r (the first row in the file is 0).
  void Put(int64_t x, int64_t r, QRgb colour) {
    if (x < 0 || x >= h_.width || r < 0 || r >= h_.height) return;
    const int64_t y = h_.topDown ? r : h_.height - 1 - r;
    if (x >= into_.width() || y >= into_.height()) return;
    reinterpret_cast<QRgb*>(into_.scanLine(int(y)))[x] = colour | 0xFF000000u;
  }
  // Pixels at x and beyond this land nowhere.
  int64_t Columns() const { return std::min<int64_t>(h_.width, into_.width()); }
  QRgb Index(uint32_t i) const { return int(i) < h_.paletteSize ? h_.palette[i] : qRgb(0, 0, 0); }
  // The file rows that land inside into, as [first, last).
  int64_t FirstRow() const { return h_.topDown ? 0 : std::max<int64_t>(0, h_.height - into_.height()); }
  int64_t EndRow() const { return h_.topDown ? std::min<int64_t>(h_.height, into_.height()) : h_.height; }

 private:
  QImage& into_;
  const Header& h_;
};

void DecodeRows(const Reader& in, const Header& h, Target& out, int64_t columns) {
  const int64_t stride = ((h.width * h.bpp + 31) / 32) * 4;
  const int64_t available = in.size - h.pixelOffset;
  for (int64_t r = out.FirstRow(); r < out.EndRow(); ++r) {
    if (r > available / stride) return;  // past the end of the file: no row starts here
    const int64_t row = h.pixelOffset + r * stride;
    for (int64_t x = 0; x < columns; ++x) {
      const int64_t bit = x * h.bpp;
      const int64_t at = row + bit / 8;
      const int bytes = h.bpp <= 8 ? 1 : h.bpp / 8;
      if (!in.Has(at, bytes)) return;
      QRgb colour;
      if (h.bpp <= 8) {
        const int shift = 8 - h.bpp - int(bit % 8);
        colour = out.Index((in.U8(at) >> shift) & ((1u << h.bpp) - 1));
      } else if (h.bpp == 24) {
        colour = qRgb(int(in.U8(at + 2)), int(in.U8(at + 1)), int(in.U8(at)));
      } else {
        const uint32_t v = h.bpp == 16 ? in.U16(at) : in.U32(at);
        colour = qRgb(int(h.r.Of(v)), int(h.g.Of(v)), int(h.b.Of(v)));
      }
      out.Put(x, r, colour);
    }
  }
}

// Run-length coded rows: every code consumes bytes, so damaged data ends at the file's end, and
// only the pixels that land in the picture are visited, so the work is bounded by the file's size
// plus the picture's.
void DecodeRunLength(const Reader& in, const Header& h, Target& out) {
  const bool four = h.compression == kRle4;
  int64_t at = h.pixelOffset, x = 0, r = 0;
  auto nibble = [four](uint32_t byte, int64_t i) { return four ? ((i % 2 == 0) ? byte >> 4 : byte & 0xF) : byte; };
  while (in.Has(at, 2) && r < h.height) {
    const uint32_t count = in.U8(at), value = in.U8(at + 1);
    at += 2;
    if (count > 0) {
      const int64_t shown = std::clamp<int64_t>(out.Columns() - x, 0, count);
      for (int64_t i = 0; i < shown; ++i) out.Put(x + i, r, out.Index(nibble(value, i)));
      x += count;
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++r;
    } else if (value == 1) {  // end of picture
      return;
    } else if (value == 2) {  // move right and up
      if (!in.Has(at, 2)) return;
      x += in.U8(at);
      r += in.U8(at + 1);
      at += 2;
    } else {  // value pixels given one by one, padded to a 16-bit boundary
      const int64_t bytes = four ? (value + 1) / 2 : value;
      const int64_t shown = std::clamp<int64_t>(out.Columns() - x, 0, value);
      for (int64_t i = 0; i < shown; ++i) {
        const int64_t byteAt = at + (four ? i / 2 : i);
        if (!in.Has(byteAt, 1)) return;
        out.Put(x + i, r, out.Index(nibble(in.U8(byteAt), i)));
      }
      if (!in.Has(at, bytes)) return;
      x += value;
      at += bytes + (bytes % 2);
    }
  }
}

}  // namespace

BitmapRead DecodeBitmapInto(const QByteArray& bytes, QImage& into) {
  const Reader in{reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()};
  if (!in.Has(0, 2) || in.data[0] != 'B' || in.data[1] != 'M') return BitmapRead::kNotBitmap;
  Header h;
  if (into.format() != QImage::Format_RGB32 || !ReadHeader(in, h)) return BitmapRead::kUnreadable;
  Target out(into, h);
  if (h.compression == kRle8 || h.compression == kRle4) {
    DecodeRunLength(in, h, out);
  } else {
    DecodeRows(in, h, out, std::min<int64_t>(h.width, into.width()));
  }
  return BitmapRead::kDecoded;
}

}  // namespace quimbo

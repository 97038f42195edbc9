// Our own reader of Windows bitmap files for skins. It writes into an existing picture only the
// pixels whose bytes the file really holds, so a truncated or damaged skin leaves the rest of the
// picture as it was (the built-in atlas) and nothing is ever read from memory that no decoder
// wrote. Reads uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel (with or without bit masks),
// run-length coded 4 and 8 bits per pixel, bottom-up and top-down, core and info headers.
#pragma once

#include <QByteArray>
#include <QImage>

namespace quimbo {

enum class BitmapRead {
  kNotBitmap,   // no bitmap signature: some other picture format
  kUnreadable,  // a bitmap whose header this reader cannot use (nothing written)
  kDecoded,     // every pixel the file holds that lies inside `into` was written
};

// Decodes bytes with the bitmap's top-left pixel at (0, 0) of into (Format_RGB32); pixels outside
// into are skipped.
BitmapRead DecodeBitmapInto(const QByteArray& bytes, QImage& into);

}  // namespace quimbo

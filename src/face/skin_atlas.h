// The skin atlas: the one bitmap every picture of the face is copied from (see layout.h for its
// band map). LoadAtlas always answers with a 300 × 520 RGB32 image, whatever the source holds:
//   - a skin file of another size is placed at (0, 0) and cropped, and where it has no pixels the
//     built-in atlas shows through; its colour depth is converted;
//   - a bitmap is read by our own reader (bitmap_decode.h): a truncated or damaged one shows each
//     pixel its file really holds and the built-in atlas everywhere else;
//   - a skin file that cannot be read (missing, no picture, a header we cannot use) gives the
//     built-in atlas;
//   - a module without bitmap 132 gives the program's own atlas, and with none of that either the
//     atlas is black.
// So no painter ever reads outside the atlas's pixels.
//
// Loading is cached under the source: a module's bitmap by module, a skin file by its path, size,
// modification and change times and inode, so a file replaced on disk shows at the next pass.
#pragma once

#include <QImage>
#include <QString>

#include "face/layout.h"
#include "platform/resources/resource_module.h"

namespace quimbo {

using SkinAtlas = QImage;

SkinAtlas LoadAtlas(const QString& skinFile, const ResourceModule& module);

// The skin choice: the chosen skin file (empty: the base skin, the atlas of `module`) and the
// resource module the base skin comes from. The skin menu owns it; the view's drawing passes and
// the face buttons draw from it.
struct SkinState {
  QString file;
  ResourceModule module = ResourceModule::Program();

  SkinAtlas Atlas() const { return LoadAtlas(file, module); }
};

// Whether the atlas holds a picture in `cell`: false when the cell is one flat colour, as the
// rows an atlas of the older band map never used are. Painters of the sprites from row 430 on
// leave the face as it is when the skin has none.
bool SpriteIsDrawn(const SkinAtlas& atlas, const FaceRectXYWH& cell);

// Forgets every cached atlas (benchmarks use it to time a cold load).
void ClearAtlasCache();

}  // namespace quimbo

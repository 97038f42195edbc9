// Registers the program's compiled-in resources (:/quimbo/bitmap/132.bmp, :/quimbo/strings.txt,
// :/quimbo/icon.png). They live in a static library, whose resource initialiser the linker
// would drop, so the program and the tests call this once before the first resource lookup.
#pragma once

namespace quimbo {

void InitResources();

}  // namespace quimbo

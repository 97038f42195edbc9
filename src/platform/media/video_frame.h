// One picture of a media file as the engine hands it to whoever draws it: the size the drawer
// asked for (MediaEngine::SetPictureSize), 0xffRRGGBB pixels row by row, letterboxed in black.
//
// Threading: a plain value; the engine fills the caller's copy on the owner thread.
#pragma once

#include <cstdint>
#include <vector>

namespace quimbo::media {

struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height once filled
  uint64_t sequence = 0;         // grows with every new picture of an engine
};

}  // namespace quimbo::media

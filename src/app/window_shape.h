// The outline of the main window in window pixels, filled in alternate (odd-even) mode.
// Everything outside it is invisible and takes no pointer input.
#pragma once

#include <array>
#include <utility>

namespace quimbo {

constexpr std::array<std::pair<int, int>, 20> WindowShape{{
    {0, 10},    {2, 6},     {4, 4},     {6, 2},     {10, 0},    {295, 0},   {296, 1},
    {298, 3},   {300, 6},   {300, 7},   {300, 242}, {298, 245}, {297, 247}, {295, 249},
    {292, 251}, {7, 251},   {3, 248},   {2, 247},   {2, 246},   {0, 243},
}};

// The frame: a 1-pixel border and a 2-pixel sunken edge around the face.
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 285;
constexpr int kFaceOffset = 3;

}  // namespace quimbo

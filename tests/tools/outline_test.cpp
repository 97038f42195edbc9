// The artwork against the window's outline: the window shows the face only inside WindowShape
// (window pixels; the face starts at (3, 3)), so every key, display and frame the generator
// draws must lie inside it. Outside the outline the atlas holds nothing but the bare ground, in
// the face band and in the pressed images of the keys, for every look and every language.
#include <gtest/gtest.h>

#include <QPolygon>
#include <QRegion>
#include <QString>

#include <string>

#include "app/window_shape.h"
#include "face/layout.h"
#include "labels.h"
#include "skin_painter.h"

namespace quimbo {
namespace {

QRegion VisibleFace() {
  QPolygon outline;
  for (const auto& [x, y] : WindowShape) outline << QPoint(x - kFaceOffset, y - kFaceOffset);
  return QRegion(outline, Qt::OddEvenFill) & QRegion(0, 0, kFaceWidth, kFaceHeight);
}

struct Look {
  QString theme, language;
};

class Outline : public ::testing::TestWithParam<Look> {};

TEST(OutlineGeometry, TheFaceShowsUpToColumn296AndRow247) {
  const QRegion visible = VisibleFace();
  EXPECT_TRUE(visible.contains(QPoint(150, 247)));
  EXPECT_FALSE(visible.contains(QPoint(150, 248)));
  EXPECT_TRUE(visible.contains(QPoint(296, 120)));
  EXPECT_FALSE(visible.contains(QPoint(297, 120)));
  EXPECT_FALSE(visible.contains(QPoint(296, 247))) << "the lower right corner is cut";
}

TEST_P(Outline, NothingIsDrawnOutsideTheOutline) {
  const atlasgen::Theme* theme = atlasgen::FindTheme(GetParam().theme);
  const atlasgen::Labels* words = atlasgen::FindLabels(GetParam().language);
  ASSERT_TRUE(theme && words);
  const QImage atlas = atlasgen::PaintAtlas(*theme, *words).convertToFormat(QImage::Format_RGB32);
  const QImage ground = atlasgen::PaintFaceGround(*theme).convertToFormat(QImage::Format_RGB32);
  const QRegion visible = VisibleFace();

  int outside = 0;
  std::string first;
  for (int y = 0; y < kFaceHeight; ++y)
    for (int x = 0; x < kFaceWidth; ++x)
      if (!visible.contains(QPoint(x, y)) && atlas.pixel(x, y) != ground.pixel(x, y) && outside++ == 0)
        first = QString("(%1, %2)").arg(x).arg(y).toStdString();
  EXPECT_EQ(outside, 0) << "face pixels drawn outside the outline, the first at " << first;

  for (const ButtonRow& b : ButtonLayout) {
    int hidden = 0, shown = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) {
        const QRgb pressed = atlas.pixel(b.atlasX + x - b.x, b.atlasY + y - b.y);
        if (!visible.contains(QPoint(x, y))) hidden += pressed != ground.pixel(x, y);
        else shown += atlas.pixel(x, y) != ground.pixel(x, y);
      }
    EXPECT_EQ(hidden, 0) << "key " << b.id << ": its pressed image reaches outside the outline";
    EXPECT_GT(shown, 0) << "key " << b.id << " is drawn inside the outline";
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, Outline,
                         ::testing::Values(Look{"Graphite", "en"}, Look{"Graphite", "de"}, Look{"Walnut", "en"},
                                           Look{"Ivory", "en"}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                           return (info.param.theme + "_" + info.param.language).toStdString();
                         });

}  // namespace
}  // namespace quimbo

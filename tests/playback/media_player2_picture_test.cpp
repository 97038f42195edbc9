// The picture window over CMediaPlayer2: it shows the video's pictures, letterboxed.
#include <QApplication>

#include "player2_fixture.h"
#include "playback/video_window.h"

namespace quimbo {
namespace {

class Player2Picture : public Player2Fixture {
 protected:
  // Widgets such as the window shown here need a QApplication; a QCoreApplication is not enough.
  static void SetUpTestSuite() { MakeApplication<QApplication>(); }
};

TEST_F(Player2Picture, PictureWindowShowsTheVideo) {
  const std::string video = dir_.File("v.mkv");
  tm::VideoSpec spec;
  spec.width = 160;
  spec.height = 120;
  spec.audio = tm::Sine(440, 0.3, 0.6, 48000, 2);
  tm::WriteVideo(video, spec);
  CMediaPlayer2 player(Card());
  // Declared after the player it is given, so it is destroyed first.
  VideoWindow window(player, nullptr);
  player.SetFileName(video);
  EXPECT_EQ(player.GetImageSourceWidth(), 160);
  window.show();
  // Pixel (65, 55) is the middle of the 130x111 picture, clear of the bars.
  ASSERT_TRUE(Spin([&] { return window.Refresh() || window.Picture().pixel(65, 55) != 0xff000000u; }));
  EXPECT_EQ(window.Picture().size(), QSize(130, 111));
  // 160x120 scaled to 130 wide is 97.5 high, which leaves about 6.75 of the 111 rows black above
  // and below.
  EXPECT_EQ(window.Picture().pixel(65, 0), 0xff000000u) << "letterbox bar";
}

}  // namespace
}  // namespace quimbo

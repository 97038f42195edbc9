// The picture window of the media player: the face's picture place over its display strip,
// showing the player's current picture (already letterboxed by the engine) in step with the
// sound clock. It polls the player while it is visible.
//
// Threading: UI thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "face/layout.h"
#include "platform/media/video_frame.h"

namespace quimbo {

class CMediaPlayer2;

class VideoWindow : public QWidget {
 public:
  static constexpr int kWidth = region::MediaPicture.w;
  static constexpr int kHeight = region::MediaPicture.h;

  VideoWindow(CMediaPlayer2& player, QWidget* parent);

  // Asks the player for pictures of its size.
  // Takes the picture due now, if it changed; true when there was a new one.
  bool Refresh();
  const QImage& Picture() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  CMediaPlayer2& player_;
  media::VideoFrame frame_;
  QImage image_;
  QTimer timer_;
};

}  // namespace quimbo

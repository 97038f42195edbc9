// The picture window of the media player: 130 x 111 pixels over the face's display strip,
// showing the player's current picture (already letterboxed by the engine) in step with the
// sound clock. It polls the player while it is visible.
//
// Threading: UI thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "platform/media/media_engine.h"

namespace quimbo {

class CMediaPlayer2;

class VideoWindow : public QWidget {
 public:
  static constexpr int kWidth = media::VideoFrame::kWidth;
  static constexpr int kHeight = media::VideoFrame::kHeight;

  VideoWindow(CMediaPlayer2& player, QWidget* parent);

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

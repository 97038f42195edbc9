/*
 * Shows the media player's pictures by polling it on a timer that runs only between the show and
 * hide events. A due picture is copied into a kept image and a repaint requested, so painting
 * never asks the player for anything.
 */
#include "playback/video_window.h"

#include <QPainter>

#include <cstring>

#include "playback/media_player2.h"

namespace quimbo {

namespace {
// Often enough for 50 pictures a second; the engine says which one is due.
constexpr int kPollMs = 20;
}  // namespace

VideoWindow::VideoWindow(CMediaPlayer2& player, QWidget* parent)
    : QWidget(parent), player_(player), image_(kWidth, kHeight, QImage::Format_RGB32) {
  image_.fill(Qt::black);
  player_.SetPictureSize(kWidth, kHeight);
  setFixedSize(kWidth, kHeight);
  // Qt leaves out erasing the background; this holds because the image covers the whole fixed
  // size.
  setAttribute(Qt::WA_OpaquePaintEvent);
  timer_.setInterval(kPollMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    if (Refresh()) update();
  });
}

bool VideoWindow::Refresh() {
  if (!player_.CurrentVideoFrame(frame_)) return false;
  // The row copies below rely on this check; a frame that fails it leaves the last picture
  // standing.
  if (frame_.width != kWidth || frame_.height != kHeight || frame_.pixels.size() != size_t(kWidth) * kHeight) {
    return false;
  }
  for (int y = 0; y < kHeight; ++y) {
    std::memcpy(image_.scanLine(y), frame_.pixels.data() + size_t(y) * kWidth, sizeof(uint32_t) * kWidth);
  }
  return true;
}

void VideoWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void VideoWindow::showEvent(QShowEvent*) {
  // Without this the first paint would show the old picture until the first timer pass.
  Refresh();
  timer_.start();
}

void VideoWindow::hideEvent(QHideEvent*) { timer_.stop(); }

}  // namespace quimbo

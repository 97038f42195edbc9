// CMainFrame: the frameless top-level window, 320 × 285 on black, cut to WindowShape. Its 3-pixel
// margin is a thin border and a sunken edge; the view (the face) sits inside at (3, 3).
// A press on the bare face (forwarded by the view) or on the margin moves the whole window:
// through the window system's move where there is one, else by following the pointer until the
// button comes up (a bare X server has no window manager to move windows).
#pragma once

#include <QPoint>
#include <QRegion>
#include <QWidget>

#include "app/placement.h"

namespace quimbo {

class CMainFrame : public QWidget {
 public:
  CMainFrame();

  // The outline of WindowShape as a region, odd-even filled, in window pixels.
  static QRegion ShapeRegion();
  void SetWindowRegion(const QRegion& region) { setMask(region); }

  // The left-button press that no face button or hot zone took, at global point pointer.
  void OnLButtonDown(QPoint pointer);
  bool IsFollowingPointer() const { return following_; }

  // Where the window starts: the saved position, brought onto a screen of the given size.
  Position StartPosition() const { return startPosition_; }
  void SetStartPosition(Position p) { startPosition_ = p; }
  void ClampStartPosition(QSize screen) { startPosition_ = ClampPosition(startPosition_, screen.width(), screen.height()); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StopFollowing();

  bool following_ = false;
  QPoint followPointer_;
  QPoint followOrigin_;
  bool exposeWatched_ = false;
  Position startPosition_{150, 150};
};

}  // namespace quimbo

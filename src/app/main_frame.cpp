#include "app/main_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QWindow>

#include "app/window_shape.h"
#include "platform/system/startup_marks.h"

namespace quimbo {

CMainFrame::CMainFrame() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setFixedSize(kFrameWidth, kFrameHeight);
  // The face's tips show while another window is active too, as a desktop player's do.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
}

QRegion CMainFrame::ShapeRegion() {
  QPolygon polygon;
  for (const auto& [x, y] : WindowShape) polygon << QPoint(x, y);
  return QRegion(polygon, Qt::OddEvenFill);
}

void CMainFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  p.fillRect(rect(), Qt::black);
  // Thin border, then the two lines of the sunken edge: shadow above and left, light below and right.
  p.setPen(QColor(0, 0, 0));
  p.drawRect(0, 0, w - 1, h - 1);
  auto edge = [&](int inset, QColor topLeft, QColor bottomRight) {
    const int l = inset, t = inset, r = w - 1 - inset, b = h - 1 - inset;
    p.setPen(topLeft);
    p.drawLine(l, t, r - 1, t);
    p.drawLine(l, t, l, b - 1);
    p.setPen(bottomRight);
    p.drawLine(l, b, r, b);
    p.drawLine(r, t, r, b);
  };
  edge(1, QColor(128, 128, 128), QColor(255, 255, 255));
  edge(2, QColor(64, 64, 64), QColor(192, 192, 192));
}

void CMainFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    OnLButtonDown(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CMainFrame::OnLButtonDown(QPoint pointer) {
  if (following_) return;
  if (QWindow* window = windowHandle(); window && window->startSystemMove()) return;
  following_ = true;
  followPointer_ = pointer;
  followOrigin_ = pos();
  // Every widget may hold the pointer during the move, so watch the whole application.
  QCoreApplication::instance()->installEventFilter(this);
}

void CMainFrame::StopFollowing() {
  if (!following_) return;
  following_ = false;
  QCoreApplication::instance()->removeEventFilter(this);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (!following_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!(mouse->buttons() & Qt::LeftButton)) {
        StopFollowing();
        return false;
      }
      move(followOrigin_ + (mouse->globalPosition().toPoint() - followPointer_));
      return true;  // the move is the window's, not a drag on the face
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) StopFollowing();
      return false;
    default:
      return false;
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  StopFollowing();
  event->accept();
  // The view's ordered tear-down runs when the frame and the view are destroyed.
  deleteLater();
}

void CMainFrame::showEvent(QShowEvent* event) {
  if (!exposeWatched_ && windowHandle()) {
    exposeWatched_ = true;
    system::MarkFirstExpose(windowHandle(), [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
  }
  QWidget::showEvent(event);
}

}  // namespace quimbo

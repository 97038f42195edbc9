#include "face/face_button.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include "face/skin_atlas.h"

namespace quimbo {

CFaceButton::CFaceButton(const ButtonRow& row, const SkinState& skin, QWidget* parent, CommandTarget target)
    : QAbstractButton(parent), row_(row), skin_(skin), target_(std::move(target)) {
  setGeometry(row.x, row.y, row.w, row.h);
  // A click gives the face the focus, where the keys are taken.
  setFocusPolicy(Qt::ClickFocus);
  setFocusProxy(parent);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // What the button does not take stays with it, as with a window of its own.
  setAttribute(Qt::WA_NoMousePropagation);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (target_) target_(CommandWord(uint32_t(row_.id), kNotifyClicked));
  });
}

void CFaceButton::paintEvent(QPaintEvent*) {
  const SkinAtlas atlas = skin_.Atlas();
  const QRect source = isDown() ? QRect(row_.atlasX, row_.atlasY, row_.w, row_.h) : QRect(row_.x, row_.y, row_.w, row_.h);
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(0, 0), atlas, source);
}

void CFaceButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

}  // namespace quimbo

namespace quimbo {

void CFaceButton::contextMenuEvent(QContextMenuEvent* event) {
  QWidget* face = parentWidget();
  if (!face) return;
  QContextMenuEvent onFace(event->reason(), mapToParent(event->pos()), event->globalPos(), event->modifiers());
  QCoreApplication::sendEvent(face, &onFace);
  event->setAccepted(onFace.isAccepted());
}

}  // namespace quimbo

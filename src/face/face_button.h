// CFaceButton: one of the 26 push buttons of the face, drawn from the skin atlas. While it is held
// down with the pointer on it, it shows its pressed image from the sprite bands; otherwise the
// unpressed image, which is its own rectangle of the face band. A click (press and release on the
// button) sends its command word (id, notification 0) to the command target. The second press of
// a quick pair is a press like the first, so each click of a quick series runs its command.
#pragma once

#include <QAbstractButton>

#include <array>
#include <cstdint>
#include <functional>

#include "face/layout.h"
#include "face/skin_atlas.h"

namespace quimbo {

constexpr uint32_t kNotifyClicked = 0;

constexpr uint32_t CommandWord(uint32_t id, uint32_t notification) { return (notification << 16) | (id & 0xFFFF); }

class CFaceButton : public QAbstractButton {
 public:
  using CommandTarget = std::function<void(uint32_t word)>;

  // Draws from `skin`, which outlives the button.
  CFaceButton(const ButtonRow& row, const SkinState& skin, QWidget* parent, CommandTarget target);

  const ButtonRow& Row() const { return row_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  // Qt gives the second press of a quick pair as a double-click: it is taken as a press.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The face's menu opens on a button too: the request goes on to the face, which the button's
  // own mouse handling would otherwise keep from it.
  void contextMenuEvent(QContextMenuEvent* event) override;
  QSize sizeHint() const override { return {row_.w, row_.h}; }

 private:
  ButtonRow row_;
  const SkinState& skin_;
  CommandTarget target_;
};

}  // namespace quimbo

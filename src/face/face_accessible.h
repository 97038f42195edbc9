// Accessible names for the face, so a screen reader can name every part: each face button is
// named and described by its tooltip text, and the four zones (volume, key, seek bar, playlist
// scrollbar), which are no widgets, are accessible children of the face with their tooltip texts
// and their rectangles. The texts are read when asked, so a language bundle's texts serve.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace quimbo {

struct AccessibleZone {
  QRect rect;  // in the face's pixels
  QAccessible::Role role;
  std::function<QString()> text;
};

// Names and describes `widget` by `text` (a face button by its tooltip).
void NameAccessibly(QWidget* widget, const QString& text);

// Gives `face` the zones as accessible children after its child widgets; called once, before
// anything asks for the face's accessible interface.
void SetAccessibleZones(QWidget* face, std::vector<AccessibleZone> zones);

}  // namespace quimbo

/*
 * Makes painted parts of a widget visible to Qt's accessibility layer as extra children.
 * SetAccessibleZones stores the zones in a child object of the face and installs a factory; when
 * Qt asks for an interface, the factory answers for a widget that carries such a list, and the
 * face's interface then builds one child interface per zone. The zones are copied at that moment,
 * so a list set later does not reach an interface that already exists.
 */
#include "face/face_accessible.h"

#include <QAccessibleWidget>
#include <QObject>
#include <QWidget>

namespace quimbo {

namespace {

// The zones, kept as a child object of the face so the factory below finds them.
class ZoneList : public QObject {
 public:
  explicit ZoneList(QWidget* face, std::vector<AccessibleZone> zones) : QObject(face), zones(std::move(zones)) {
    setObjectName(QStringLiteral("accessibleZones"));
  }
  std::vector<AccessibleZone> zones;
};

// The name must match the one the ZoneList constructor sets. The search stops at direct children,
// so a list hanging on a nested widget does not turn its ancestors into faces.
ZoneList* ZonesOf(QObject* object) {
  if (!object) return nullptr;
  return object->findChild<ZoneList*>(QStringLiteral("accessibleZones"), Qt::FindDirectChildrenOnly);
}

// A leaf without a QObject of its own, so Qt cannot look it up by object; its id comes from
// explicit registration in FaceInterface.
class ZoneInterface : public QAccessibleInterface {
 public:
  ZoneInterface(QAccessibleInterface* face, QWidget* widget, AccessibleZone zone)
      : face_(face), widget_(widget), zone_(std::move(zone)) {}
  bool isValid() const override { return widget_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return face_->window(); }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return face_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if ((t != QAccessible::Name && t != QAccessible::Description) || !zone_.text) return {};
    return zone_.text();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!widget_) return {};
    // Mapped on each call, so the answer follows the window: a zone at (150, 10) in a face whose
    // corner is at screen (400, 300) starts at (550, 310).
    return QRect(widget_->mapToGlobal(zone_.rect.topLeft()), zone_.rect.size());
  }
  QAccessible::Role role() const override { return zone_.role; }
  QAccessible::State state() const override { return {}; }

 private:
  QAccessibleInterface* face_;
  QWidget* widget_;
  AccessibleZone zone_;
};

// The face with its zones after its child widgets. The zone interfaces are registered with
// Qt's cache and removed with the face's interface.
class FaceInterface : public QAccessibleWidget {
 public:
  explicit FaceInterface(QWidget* face) : QAccessibleWidget(face, QAccessible::Client) {
    if (ZoneList* list = ZonesOf(face)) {
      for (const AccessibleZone& z : list->zones) {
        auto* zone = new ZoneInterface(this, face, z);
        ids_.push_back(QAccessible::registerAccessibleInterface(zone));
        zones_.push_back(zone);
      }
    }
  }
  // Registration handed the zones to Qt's cache, so they are removed by id; a plain delete would
  // leave the cache pointing at freed memory.
  ~FaceInterface() override {
    for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return QAccessibleWidget::childCount() + int(zones_.size()); }
  // Child widgets come first, then zones: with 26 widgets and 4 zones, index 26 is zones_[0], 29
  // the last zone, and 30 gives null. indexOfChild must keep the same numbering.
  QAccessibleInterface* child(int index) const override {
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets) return QAccessibleWidget::child(index);
    const int z = index - widgets;
    return z < int(zones_.size()) ? zones_[size_t(z)] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (size_t i = 0; i < zones_.size(); ++i) {
      if (zones_[i] == child) return QAccessibleWidget::childCount() + int(i);
    }
    return QAccessibleWidget::indexOfChild(child);
  }
  // The point is in screen coordinates, as rect() is. A child widget wins over a zone beneath it.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (QAccessibleInterface* w = QAccessibleWidget::childAt(x, y)) return w;
    for (ZoneInterface* z : zones_) {
      if (z->rect().contains(x, y)) return z;
    }
    return nullptr;
  }

 private:
  std::vector<ZoneInterface*> zones_;
  std::vector<QAccessible::Id> ids_;
};

// Null lets Qt go on to its other factories, so widgets without zones keep their usual interface.
// The isWidgetType test is what makes the static_cast valid.
QAccessibleInterface* FaceFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType() || !ZonesOf(object)) return nullptr;
  return new FaceInterface(static_cast<QWidget*>(object));
}

}  // namespace

void NameAccessibly(QWidget* widget, const QString& text) {
  if (!widget) return;
  widget->setAccessibleName(text);
  widget->setAccessibleDescription(text);
}

void SetAccessibleZones(QWidget* face, std::vector<AccessibleZone> zones) {
  if (!face) return;
  // The static initializer runs once per process, so repeated calls do not install the factory
  // again.
  static const bool installed = [] {
    QAccessible::installFactory(&FaceFactory);
    return true;
  }();
  (void)installed;
  // The old list goes first, so that ZonesOf has a single list to find.
  delete ZonesOf(face);
  new ZoneList(face, std::move(zones));
}

}  // namespace quimbo

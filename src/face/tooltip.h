// CToolTipControl: the face's tooltips. A tool is a window, a tool id, a rectangle in that
// window and a string id looked up in a resource module when the tip shows, so pointing the
// tools at a language bundle changes every text at once. It watches the tooltip requests of the
// windows of its tools; a point that no tool holds shows no tip.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

#include "platform/resources/resource_module.h"

namespace quimbo {

class CToolTipControl : public QObject {
 public:
  explicit CToolTipControl(QObject* parent = nullptr) : QObject(parent) {}

  void AddTool(QWidget* window, int toolId, QRect rect, int textId, const ResourceModule& module);
  // Replaces the module that holds the tool's text; the rest of the tool stays.
  void SetToolModule(QWidget* window, int toolId, const ResourceModule& module);
  void Activate(bool on) { active_ = on; }
  bool IsActive() const { return active_; }

  // The text the tip shows for point (in window's pixels), or an empty text when none shows.
  QString TextAt(const QWidget* window, QPoint point) const;
  // The text of one tool whether or not tips are active (the face's accessible names).
  QString ToolText(const QWidget* window, int toolId) const;
  int ToolCount() const { return int(tools_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tool {
    QPointer<QWidget> window;
    int toolId;
    QRect rect;
    int textId;
    ResourceModule module;
  };
  const Tool* ToolAt(const QWidget* window, QPoint point) const;

  std::vector<Tool> tools_;
  bool active_ = false;
};

}  // namespace quimbo

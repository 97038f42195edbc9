/*
 * Shows texts for rectangles inside widgets. AddTool records a rectangle and makes this object an
 * event filter of its widget; when Qt sends that widget a tooltip request, eventFilter finds the
 * tool under the point, looks up its text and shows or hides the tip. TextAt makes the same lookup
 * without an event.
 */
#include "face/tooltip.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

namespace quimbo {

void CToolTipControl::AddTool(QWidget* window, int toolId, QRect rect, int textId, const ResourceModule& module) {
  if (!window) return;
  const bool watched = std::any_of(tools_.begin(), tools_.end(), [&](const Tool& t) { return t.window == window; });
  tools_.push_back(Tool{window, toolId, rect, textId, module});
  // Installed with the window's first tool only; installing it again would move this filter ahead
  // of those added later.
  if (!watched) window->installEventFilter(this);
}

void CToolTipControl::SetToolModule(QWidget* window, int toolId, const ResourceModule& module) {
  for (Tool& t : tools_) {
    if (t.window == window && t.toolId == toolId) t.module = module;
  }
}

const CToolTipControl::Tool* CToolTipControl::ToolAt(const QWidget* window, QPoint point) const {
  for (const Tool& t : tools_) {
    // Where rectangles overlap, the tool added first wins. A destroyed window's QPointer is null,
    // so its tools match no living window.
    if (t.window == window && t.rect.contains(point)) return &t;
  }
  return nullptr;
}

namespace {
// A language bundle without this text serves the program's own.
QString TextOfTool(const ResourceModule& module, int textId) {
  const QString text = module.String(textId);
  return text.isEmpty() ? ResourceModule::Program().String(textId) : text;
}
}  // namespace

QString CToolTipControl::TextAt(const QWidget* window, QPoint point) const {
  if (!active_) return {};
  const Tool* tool = ToolAt(window, point);
  return tool ? TextOfTool(tool->module, tool->textId) : QString();
}

QString CToolTipControl::ToolText(const QWidget* window, int toolId) const {
  for (const Tool& t : tools_) {
    if (t.window == window && t.toolId == toolId) return TextOfTool(t.module, t.textId);
  }
  return {};
}

bool CToolTipControl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
  auto* window = static_cast<QWidget*>(watched);
  auto* help = static_cast<QHelpEvent*>(event);
  const Tool* tool = active_ ? ToolAt(window, help->pos()) : nullptr;
  const QString text = tool ? TextOfTool(tool->module, tool->textId) : QString();
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    // Given the rectangle, Qt hides the tip once the pointer leaves it.
    QToolTip::showText(help->globalPos(), text, window, tool->rect);
  }
  // The request ends here even when no tip shows, so the widget's own handler does not see it.
  return true;
}

}  // namespace quimbo

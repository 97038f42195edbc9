/*
 * Checks which text a CToolTipControl gives for a point in a window, first by asking TextAt and
 * then through real help events. Tools are registered with a rectangle, a text number and a
 * module; nothing shows until Activate, and SetToolModule later switches a tool's language in
 * place.
 */
#include "face/tooltip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace quimbo {
namespace {

TEST(ToolTipControl, TextsFollowTheModuleTheToolsPointAt) {
  const ResourceModule own = ResourceModule::Program();
  const ResourceModule language = ResourceModule::AtRoot(":/testmodule/quimbo");
  QWidget window;
  window.resize(200, 100);
  CToolTipControl tips;
  tips.AddTool(&window, 61204, QRect(0, 0, 30, 10), 61204, own);
  tips.AddTool(&window, 61230, QRect(150, 10, 10, 50), 61230, own);

  EXPECT_EQ(tips.TextAt(&window, QPoint(1, 1)), QString()) << "inactive";
  tips.Activate(true);
  EXPECT_EQ(tips.TextAt(&window, QPoint(29, 9)), own.String(61204));
  // A tool's rectangle leaves out its right edge: 30 wide from 0 ends at x = 29.
  EXPECT_EQ(tips.TextAt(&window, QPoint(30, 9)), QString());
  EXPECT_EQ(tips.TextAt(&window, QPoint(155, 30)), own.String(61230));

  tips.SetToolModule(&window, 61204, language);
  tips.SetToolModule(&window, 61230, language);
  EXPECT_EQ(tips.TextAt(&window, QPoint(1, 1)), "Apagar");
  EXPECT_EQ(tips.TextAt(&window, QPoint(155, 30)), "Volumen");

  QHelpEvent help(QEvent::ToolTip, QPoint(155, 30), window.mapToGlobal(QPoint(155, 30)));
  QApplication::sendEvent(&window, &help);
  EXPECT_EQ(QToolTip::text(), "Volumen");
  QHelpEvent nowhere(QEvent::ToolTip, QPoint(100, 90), window.mapToGlobal(QPoint(100, 90)));
  QApplication::sendEvent(&window, &nowhere);
  // QToolTip hides after a short delay, so this polls for up to about a second.
  for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) QTest::qWait(10);
  EXPECT_FALSE(QToolTip::isVisible()) << "a point no tool holds hides the tip";
}

}  // namespace
}  // namespace quimbo

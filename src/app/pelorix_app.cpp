/*
 * Builds the document, the frame and the view in that order, and gives the view its folders and
 * hooks before OnInitialUpdate runs the start-up steps. The command-line files, or else the kept
 * list, come only after these steps have created the players.
 */
#include "app/pelorix_app.h"

#include <QFileInfo>
#include <QIcon>

#include <cstdio>

#include "face/layout.h"
#include "platform/resources/resource_module.h"

namespace quimbo {

// A closed frame deletes itself and the QPointer then reads null, so nothing is deleted twice.
CPelorixApp::~CPelorixApp() { delete frame.data(); }

bool CPelorixApp::InitInstance(const Options& options) {
  // The document template: document, frame and view together.
  doc = std::make_unique<CPelorixDoc>();
  if (!doc->OnNewDocument()) return false;
  frame = new CMainFrame();
  const ResourceModule own = ResourceModule::Program();
  frame->setWindowTitle(own.String(kStringTitle).section(QLatin1Char('\n'), 0, 0));
  if (const QString icon = own.Root() + QStringLiteral("/icon.png"); QFileInfo::exists(icon)) {
    frame->setWindowIcon(QIcon(icon));
  }
  view = new CPelorixView(frame, options.callLog);
  view->SetSearchFolders(options.languageBundleFolders, options.skinFolders);
  view->SetBeforeMeasuring(options.beforeMeasuring);
  view->OnInitialUpdate();
  view->OpenCommandLineFiles(options.arguments, !options.enqueue);
  if (options.arguments.empty()) view->RestoreKeptList();

  frame->show();
  frame->update();
  return true;
}

}  // namespace quimbo

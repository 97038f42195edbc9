// CPelorixApp: starts the single-document shell (the document, the frame and the view), runs the
// view's initial set-up and shows the frame. It owns the frame until the frame closes itself.
#pragma once

#include <QPointer>
#include <QStringList>

#include <memory>

#include "app/main_frame.h"
#include "app/pelorix_doc.h"
#include "app/pelorix_view.h"

namespace quimbo {

class CPelorixApp {
 public:
  struct Options {
    CPelorixView::CallLog callLog;
    QStringList arguments;  // the command line after the program name
    QStringList languageBundleFolders;  // where language bundles are looked for; empty: the usual folders
  };

  CPelorixApp() = default;
  ~CPelorixApp();
  CPelorixApp(const CPelorixApp&) = delete;
  CPelorixApp& operator=(const CPelorixApp&) = delete;

  // False when start-up fails (a command-line document that cannot be opened); the program ends.
  bool InitInstance(const Options& options = {});

  CMainFrame* Frame() const { return frame; }
  CPelorixView* View() const { return view; }
  CPelorixDoc* Doc() const { return doc.get(); }

 private:
  std::unique_ptr<CPelorixDoc> doc;
  QPointer<CMainFrame> frame;
  QPointer<CPelorixView> view;
};

}  // namespace quimbo

// CPelorixApp: starts the single-document shell (the document, the frame and the view), runs the
// view's initial set-up and shows the frame. It owns the frame until the frame closes itself.
#pragma once

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/pelorix_doc.h"
#include "app/pelorix_view.h"

namespace quimbo {

class CPelorixApp {
 public:
  struct Options {
    CPelorixView::CallLog callLog;
    // The files named on the command line, as bytes.
    std::vector<std::string> arguments;
    bool enqueue = false;  // the files join the list; nothing plays
    QStringList languageBundleFolders;  // where language bundles are looked for; empty: the usual folders
    QStringList skinFolders;            // where the skin menu lists bitmaps from; empty: the usual folders
    // On the measuring worker before each file is opened there (CPelorixView::SetBeforeMeasuring).
    std::function<void(const std::string& path)> beforeMeasuring;
  };

  CPelorixApp() = default;
  ~CPelorixApp();
  CPelorixApp(const CPelorixApp&) = delete;
  CPelorixApp& operator=(const CPelorixApp&) = delete;

  // False when start-up fails; the program ends. Files on the command line join the playlist and
  // the first plays (unless enqueue); one that cannot be opened is skipped with a line on stderr.
  bool InitInstance(const Options& options);
  bool InitInstance() { return InitInstance(Options{}); }

  CMainFrame* Frame() const { return frame; }
  CPelorixView* View() const { return view; }
  CPelorixDoc* Doc() const { return doc.get(); }

 private:
  std::unique_ptr<CPelorixDoc> doc;
  QPointer<CMainFrame> frame;
  QPointer<CPelorixView> view;
};

}  // namespace quimbo

#include <QApplication>

#include "app/pelorix_app.h"
#include "platform/system/startup_marks.h"

#if QUIMBO_HAVE_RESOURCES
#include "init_resources.h"
#endif

int main(int argc, char** argv) {
  quimbo::system::MarkProgramStart();
  QApplication application(argc, argv);
#if QUIMBO_HAVE_RESOURCES
  quimbo::InitResources();
#endif
  quimbo::CPelorixApp app;
  quimbo::CPelorixApp::Options options;
  options.arguments = QApplication::arguments().mid(1);
  if (!app.InitInstance(options)) return 1;
  return application.exec();
}

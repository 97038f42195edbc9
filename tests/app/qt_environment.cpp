// One QApplication for the whole test program, on the offscreen platform, with the program's
// own resources when they are built, and a configuration folder of its own.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if QUIMBO_HAVE_RESOURCES
#include "init_resources.h"
#endif

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    static int argc = 1;
    static char name[] = "quimbo-test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    // The program saves its settings at shutdown: keep them out of the user's own folder.
    config_ = new QTemporaryDir;
    qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
    qputenv("XDG_STATE_HOME", (config_->path() + QStringLiteral("/state")).toUtf8());  // and the list it keeps
    // "Select input source" starts a harmless program instead of the desktop's mixer.
    QDir(config_->path()).mkpath(QStringLiteral("quimbo"));
    QFile ini(config_->filePath(QStringLiteral("quimbo/quimbo.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[Recording]\nInput_Source_Program=/bin/true\n");
#if QUIMBO_HAVE_RESOURCES
    quimbo::InitResources();
#endif
  }
  void TearDown() override {
    delete config_;
    config_ = nullptr;
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
  QTemporaryDir* config_ = nullptr;
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

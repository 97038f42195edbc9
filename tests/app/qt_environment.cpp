// One QApplication for the whole test program, on the offscreen platform, with the program's
// own resources when they are built.
#include <QApplication>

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
#if QUIMBO_HAVE_RESOURCES
    quimbo::InitResources();
#endif
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

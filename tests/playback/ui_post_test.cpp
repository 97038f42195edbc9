// UiReceiver: what other threads post runs on the UI thread while the receiver lives, and never
// after it is gone or disconnected (even when it was queued before).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <thread>

#include "playback/ui_post.h"

namespace quimbo {
namespace {

struct Owner {
  int calls = 0;
  bool onUiThread = true;
};

class UiPost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "ui_post_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  static void Post(const UiReceiver<Owner>::Handle& to) {
    to.Post([](Owner& o) {
      ++o.calls;
      o.onUiThread = o.onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
  }
  static void RunQueued() { QCoreApplication::processEvents(); }
};

TEST_F(UiPost, APostFromAnotherThreadRunsOnTheUiThreadWhileTheReceiverLives) {
  Owner owner;
  UiReceiver<Owner> receiver(&owner);
  std::thread([to = receiver.handle()] {
    for (int i = 0; i < 3; ++i) Post(to);
  }).join();
  EXPECT_EQ(owner.calls, 0) << "queued, not run on the posting thread";
  RunQueued();
  EXPECT_EQ(owner.calls, 3);
  EXPECT_TRUE(owner.onUiThread);
}

TEST_F(UiPost, WhatWasQueuedBeforeTheReceiverWentNeverReachesIt) {
  struct Case {
    const char* what;
    bool destroy;  // else only disconnected
  };
  for (const Case c : {Case{"destroyed", true}, Case{"disconnected", false}}) {
    auto owner = std::make_unique<Owner>();
    auto receiver = std::make_unique<UiReceiver<Owner>>(owner.get());
    const UiReceiver<Owner>::Handle kept = receiver->handle();
    std::thread([to = receiver->handle()] { Post(to); }).join();
    Post(kept);
    if (c.destroy) {
      receiver.reset();
      owner.reset();  // a post reaching it now would be a use after free
    } else {
      receiver->Disconnect();
    }
    RunQueued();
    Post(kept);  // after: also dropped
    RunQueued();
    if (owner) {
      EXPECT_EQ(owner->calls, 0) << c.what;
    }
  }
}

}  // namespace
}  // namespace quimbo

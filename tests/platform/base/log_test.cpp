// The log line: what the user reads on stderr, and what a test's sink captures instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"

namespace quimbo::log {
namespace {

// Sends log lines down both routes: first to stderr, which prints the text without its module,
// then to a sink, which receives level, module and text separately.
TEST(Log, TheUserReadsOneLineUnderTheProgramsNameAndASinkSeesLevelAndModule) {
  ::testing::internal::CaptureStderr();
  Error("media", "cannot load the media engine: x.so: gone");
  Warning("mci", "no sound input to record from");
  Log(Level::kDebug, "mci", "only with QUIMBO_DEBUG");
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (!std::getenv("QUIMBO_DEBUG")) {
    EXPECT_EQ(err, "quimbo: cannot load the media engine: x.so: gone\nquimbo: no sound input to record from\n");
  }

  struct Said {
    Level level;
    std::string module, message;
  };
  // Holds strings because the sink is handed views, which need not outlive the call.
  std::vector<Said> said;
  SetSink([&](Level l, std::string_view m, std::string_view text) { said.push_back({l, std::string(m), std::string(text)}); });
  ::testing::internal::CaptureStderr();
  Error("cdrom", "CD play ended: read error");
  Log(Level::kDebug, "media", "detail");
  // Must come before said goes out of scope, since the sink refers to it; a later line would
  // otherwise write to a dead vector.
  SetSink({});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a sink takes the lines from stderr";
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0].level, Level::kError);
  EXPECT_EQ(said[0].module, "cdrom");
  EXPECT_EQ(said[0].message, "CD play ended: read error");
  EXPECT_EQ(said[1].level, Level::kDebug);
}

}  // namespace
}  // namespace quimbo::log

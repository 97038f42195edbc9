// The command line as a table: what each arguments list asks for, which names are files (bytes
// as given), which are Qt's, and what a wrong option answers.
#include <gtest/gtest.h>

#include "desktop/command_line.h"

namespace quimbo::desktop {
namespace {

using Action = CommandLine::Action;

// One row of the table: the arguments, then what the parser should make of them. `qt` holds the
// arguments passed on to Qt, values included.
struct Case {
  std::vector<std::string> arguments;
  Action action;
  std::vector<std::string> files;
  std::vector<Command> commands;
  bool enqueue;
  bool newInstance;
  std::vector<std::string> qt;
};

TEST(CommandLine, TableOfArguments) {
  // The rows pair up around the edges. "caf\xe9.wav" is not valid UTF-8, so it shows that names
  // stay raw bytes. "-x.mp3" is a file after "--" but an error without it, and a lone "-" is a
  // file. Commands keep the order in which they were given, and "-platform" takes the next
  // argument with it, so "offscreen" does not become a file.
  const Case cases[] = {
      {{}, Action::kRun, {}, {}, false, false, {}},
      {{"a.mp3", "b c.wav"}, Action::kRun, {"a.mp3", "b c.wav"}, {}, false, false, {}},
      {{"caf\xe9.wav"}, Action::kRun, {"caf\xe9.wav"}, {}, false, false, {}},
      {{"-e", "a.mp3"}, Action::kRun, {"a.mp3"}, {}, true, false, {}},
      {{"a.mp3", "--enqueue"}, Action::kRun, {"a.mp3"}, {}, true, false, {}},
      {{"--", "-x.mp3", "--play"}, Action::kRun, {"-x.mp3", "--play"}, {}, false, false, {}},
      {{"-"}, Action::kRun, {"-"}, {}, false, false, {}},
      {{"--next", "--pause", "--play"}, Action::kRun, {}, {Command::kNext, Command::kPause, Command::kPlay}, false, false, {}},
      {{"--play-pause", "--stop", "--previous"}, Action::kRun, {}, {Command::kPlayPause, Command::kStop, Command::kPrevious}, false, false, {}},
      {{"--new-instance", "a.mp3"}, Action::kRun, {"a.mp3"}, {}, false, true, {}},
      {{"-platform", "offscreen", "a.mp3"}, Action::kRun, {"a.mp3"}, {}, false, false, {"-platform", "offscreen"}},
      {{"--style=Fusion", "-reverse", "a.mp3"}, Action::kRun, {"a.mp3"}, {}, false, false, {"--style=Fusion", "-reverse"}},
      {{"--help"}, Action::kHelp, {}, {}, false, false, {}},
      {{"a.mp3", "-h"}, Action::kHelp, {"a.mp3"}, {}, false, false, {}},
      {{"--version"}, Action::kVersion, {}, {}, false, false, {}},
      {{"-v"}, Action::kVersion, {}, {}, false, false, {}},
      {{"--bogus"}, Action::kError, {}, {}, false, false, {}},
      {{"-x.mp3"}, Action::kError, {}, {}, false, false, {}},
      {{"--play=1"}, Action::kError, {}, {}, false, false, {}},
  };
  for (const Case& c : cases) {
    std::string name;
    // Brackets show where one argument ends: {"a.mp3", "-h"} is traced as "[a.mp3][-h]".
    for (const std::string& a : c.arguments) name += "[" + a + "]";
    SCOPED_TRACE(name);
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    // For help, version and errors only the action and the status are compared, so the lists in
    // those rows have no effect.
    if (c.action == Action::kRun) {
      EXPECT_EQ(line.files, c.files);
      EXPECT_EQ(line.commands, c.commands);
      EXPECT_EQ(line.enqueue, c.enqueue);
      EXPECT_EQ(line.newInstance, c.newInstance);
      EXPECT_EQ(line.qtArguments, c.qt);
    }
    // The exit status is 2 for a wrong option and 0 for everything else, a normal run included.
    EXPECT_EQ(line.Status(), c.action == Action::kError ? 2 : 0);
  }
}

TEST(CommandLine, WhatHelpVersionAndAWrongOptionSay) {
  const CommandLine help = ParseCommandLine({"--help"});
  for (const char* option : {"--enqueue", "--play-pause", "--previous", "--new-instance", "--version"}) {
    EXPECT_NE(help.message.find(option), std::string::npos) << option;
  }
  // rfind with position 0 can match only at the very start, so this is a "starts with" test.
  EXPECT_EQ(help.message.rfind("Usage: quimbo ", 0), 0u) << help.message;
  EXPECT_EQ(help.message.find("platform"), std::string::npos) << "Qt's options stay out of the help";

  const CommandLine version = ParseCommandLine({"--version"});
  EXPECT_EQ(version.message, "Quimbo " QUIMBO_TEST_VERSION "\n");

  const CommandLine wrong = ParseCommandLine({"a.mp3", "--shuffle"});
  EXPECT_EQ(wrong.message.rfind("quimbo: ", 0), 0u);
  EXPECT_NE(wrong.message.find("shuffle"), std::string::npos);
  // The first newline is also the last character. An empty message would pass here, since both
  // sides become npos, but the prefix check above rules that out.
  EXPECT_EQ(wrong.message.find('\n'), wrong.message.size() - 1) << "one line";
}

TEST(CommandLine, CommandNamesGoBothWays) {
  for (Command c : {Command::kPlay, Command::kPause, Command::kPlayPause, Command::kStop, Command::kNext,
                    Command::kPrevious}) {
    Command back{};
    // Stops at a name that is not recognised, because `back` would then hold only its initial
    // value.
    ASSERT_TRUE(CommandFromName(CommandName(c), back)) << CommandName(c);
    EXPECT_EQ(back, c);
  }
  Command none{};
  // An unknown name is reported through the return value.
  EXPECT_FALSE(CommandFromName("rewind", none));
}

}  // namespace
}  // namespace quimbo::desktop

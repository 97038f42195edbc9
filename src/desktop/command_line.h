// The program's command line: the options a user and a desktop pass (help, version, the
// transport commands, --enqueue, --new-instance, "--" before names that begin with "-") and Qt's
// own options, which go on to Qt untouched. Parsed before anything needs a display, so --help,
// --version and a mistyped option answer from a terminal without one.
//
// Names stay bytes exactly as the system passed them; only the options are read as text.
//
// Threading: any thread; no Qt application object is needed.
#pragma once

#include <string>
#include <vector>

namespace quimbo::desktop {

enum class Command { kPlay, kPause, kPlayPause, kStop, kNext, kPrevious };

// The command's name as options and the hand-off carry it ("play", "play-pause", ...), and back;
// false for a name that is none.
const char* CommandName(Command command);
bool CommandFromName(const std::string& name, Command& command);

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  // kHelp, kVersion: the text for stdout; kError: the one line for stderr.
  std::string message;
  std::vector<std::string> files;  // in the order given, bytes as given
  std::vector<Command> commands;   // in the order given
  bool enqueue = false;            // the files join the list and nothing starts
  bool newInstance = false;        // no hand-off to a program that runs: run alone
  // Qt's own options with their values, for the application object (argv[0] not included).
  std::vector<std::string> qtArguments;

  // The exit status for kHelp / kVersion (0) and kError (2).
  int Status() const { return action == Action::kError ? 2 : 0; }
};

// `arguments` is argv without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace quimbo::desktop

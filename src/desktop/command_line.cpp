// Threading: see command_line.h.
#include "desktop/command_line.h"

#include <QCommandLineParser>
#include <QFile>

#include <array>
#include <cstring>

#include "quimbo_version.h"

namespace quimbo::desktop {

namespace {

// One row ties an enum value to its spelling. ParseCommandLine builds the parser's options from
// these rows, and CommandName and CommandFromName search them, so a command without a row has no
// option and no name.
struct CommandOption {
  Command command;
  const char* name;
  const char* description;
};

// The size must equal the number of rows: a spare row would have a null name, which the comparison
// in CommandFromName cannot take.
constexpr std::array<CommandOption, 6> kCommands{{
    {Command::kPlay, "play", "Play (in the Quimbo that runs, or after start-up)."},
    {Command::kPause, "pause", "Pause."},
    {Command::kPlayPause, "play-pause", "Pause when playing, else play."},
    {Command::kStop, "stop", "Stop."},
    {Command::kNext, "next", "Go to the next item."},
    {Command::kPrevious, "previous", "Go to the previous item."},
}};

// Qt's application options (QGuiApplication, QApplication and the X11 platform's), with whether
// each takes the next argument as its value. They are accepted here and handed to Qt.
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr std::array<QtOption, 20> kQtOptions{{
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"display", true},
    {"geometry", true}, {"title", true}, {"name", true}, {"style", true}, {"stylesheet", true},
    {"session", true}, {"reverse", false}, {"widgetcount", false}, {"nograb", false},
    {"dograb", false}, {"sync", false}, {"qmljsdebugger", true},
}};

// Strips one or two dashes and everything from "=" on, so "-platform" and "--platform=xcb" both
// find "platform". The argument must not be empty, because substr(1) would throw; the caller
// passes only arguments that begin with "-". Null means the option is not in the table.
const QtOption* FindQtOption(const std::string& argument) {
  std::string name = argument.substr(argument.starts_with("--") ? 2 : 1);
  if (const size_t eq = name.find('='); eq != std::string::npos) name.resize(eq);
  for (const QtOption& o : kQtOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

QString Text(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

constexpr const char* kHelpTail =
    "\nFiles given to a second start go to the Quimbo that runs: they replace its list and play,\n"
    "or join the list with --enqueue. Put -- before names that begin with \"-\".\n";

}  // namespace

const char* CommandName(Command command) {
  for (const CommandOption& c : kCommands) {
    if (c.command == command) return c.name;
  }
  return "";
}

// Matches the whole name, case included, and leaves `command` untouched when it returns false.
bool CommandFromName(const std::string& name, Command& command) {
  for (const CommandOption& c : kCommands) {
    if (name == c.name) {
      command = c.command;
      return true;
    }
  }
  return false;
}

// Goes over the arguments twice: the loop picks out files and Qt's options as bytes, then
// QCommandLineParser checks the same sequence. For {"-platform", "xcb", "--next", "a.mp3"}
// qtArguments gets the first two, files gets "a.mp3", and "--next" becomes a command at the end.
// An error, help or version returns early, with enqueue, newInstance and commands still at their
// defaults.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  QCommandLineParser parser;
  // "-platform" as Qt writes it; then short options cannot be bundled ("-e" still works).
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QStringLiteral("Quimbo plays media files and audio CDs and records from the sound input."));
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Media files to play."),
                               QStringLiteral("[files...]"));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and end."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and end."));
  const QCommandLineOption enqueue({QStringLiteral("e"), QStringLiteral("enqueue")},
                                   QStringLiteral("Add the files to the list; do not play."));
  const QCommandLineOption newInstance(QStringLiteral("new-instance"),
                                       QStringLiteral("Run a program of its own, even when a Quimbo runs."));
  parser.addOptions({help, version, enqueue, newInstance});
  for (const CommandOption& c : kCommands) {
    parser.addOption(QCommandLineOption(QString::fromLatin1(c.name), QString::fromLatin1(c.description)));
  }
  for (const QtOption& o : kQtOptions) {
    // A value name that is not empty makes the parser expect a value; an empty one makes a plain
    // flag. The loop below reads the same takesValue, so both agree on which arguments are files.
    QCommandLineOption option(QString::fromLatin1(o.name), QString(), o.takesValue ? QStringLiteral("value") : QString());
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  // The files by hand, as bytes, in the order the parser sees them; Qt's options kept apart.
  QStringList texts{QStringLiteral("quimbo")};
  bool namesOnly = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    texts << Text(a);
    // After "--" every argument is a file, even one that begins with "-". A lone "-" and an empty
    // argument count as files too.
    if (namesOnly || a == "-" || !a.starts_with('-')) {
      result.files.push_back(a);
    } else if (a == "--") {
      namesOnly = true;
    } else if (const QtOption* qt = FindQtOption(a)) {
      result.qtArguments.push_back(a);
      // The next argument belongs to the option only when no value is attached with "=". Left
      // unconsumed, the "xcb" of "-platform xcb" would land in the files. When nothing follows,
      // the parser reports the missing value.
      if (qt->takesValue && a.find('=') == std::string::npos && i + 1 < arguments.size()) {
        result.qtArguments.push_back(arguments[++i]);
        texts << Text(arguments[i]);
      }
    }
  }
  // parse() only reports a failure, where process() would end the program itself. It is tested
  // first, so "--help" beside an unknown option still yields kError.
  if (!parser.parse(texts)) {
    result.action = CommandLine::Action::kError;
    result.message = "quimbo: " + parser.errorText().toStdString() + " (quimbo --help lists the options)\n";
    return result;
  }
  if (parser.isSet(help)) {
    result.action = CommandLine::Action::kHelp;
    // Without an application object the parser cannot know the program's name.
    result.message = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("quimbo")).toStdString() +
                     kHelpTail;
    return result;
  }
  if (parser.isSet(version)) {
    result.action = CommandLine::Action::kVersion;
    result.message = std::string("Quimbo ") + QUIMBO_VERSION + "\n";
    return result;
  }
  result.enqueue = parser.isSet(enqueue);
  result.newInstance = parser.isSet(newInstance);
  // optionNames() keeps order and repeats, so "--next --next" gives two commands. Names such as
  // "enqueue" or "platform" fail the lookup and are skipped.
  for (const QString& name : parser.optionNames()) {
    Command command{};
    if (CommandFromName(name.toStdString(), command)) result.commands.push_back(command);
  }
  return result;
}

}  // namespace quimbo::desktop

// The whole program on the desktop, started as a user starts it: on Qt's offscreen platform, with
// a session bus of the test's own and SDL's disk driver as the card. A second `quimbo FILE`
// hands FILE to the first, which plays it (also from a terminal without a display); MPRIS pauses what the card plays and quits the
// program as Power does; a program of its own (--new-instance) leaves the settings alone; and
// --help, --version and a wrong option answer without any display.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "private_bus.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = testmedia;
constexpr int kRate = 48000;
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.quimbo");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One run of the program: started with `arguments` and the environment changed by `env` (an
// empty value unsets), stdout and stderr into files of the folder.
class Program {
 public:
  Program(const std::string& folder, const std::string& tag, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& env)
      : out_(folder + "/" + tag + ".out"), err_(folder + "/" + tag + ".err") {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      all[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
    }
    // Started from this test, the checked program's exit trips LeakSanitizer's own tracer (it
    // faults reading a bogus dynamic-TLS range of the main thread and aborts); started from a
    // shell with the same bus, file and commands it exits cleanly. Its leaks are left to the
    // other whole-program tests; address and undefined-behaviour checks stay on.
    if (all.count("ASAN_OPTIONS")) all["ASAN_OPTIONS"] += ":detect_leaks=0";
    for (const auto& [k, v] : env) {
      if (v.empty()) {
        all.erase(k);
      } else {
        all[k] = v;
      }
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{QUIMBO_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = testing::SpawnBound(QUIMBO_PROGRAM, argv.data(), envp.data(), out, err);
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
  }
  ~Program() {
    if (pid_ != 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status once it has ended by itself within the bound; -1 if it never did.
  int Wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    if (pid_ == 0) return -1;
    tm::WaitUntil([&] {
      int s = 0;
      if (::waitpid(pid_, &s, WNOHANG) == pid_) status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
      return status_ >= 0;
    }, limit);
    return status_;
  }
  std::string Out() const { return ReadText(out_); }
  std::string Err() const { return ReadText(err_); }

 private:
  std::string out_, err_;
  pid_t pid_ = 0;
  int status_ = -1;
};

TEST(DesktopProgram, HelpVersionAndAWrongOptionAnswerWithoutADisplay) {
  tm::TempDir dir;
  const std::map<std::string, std::string> noDisplay{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""},
                                                     {"XDG_CONFIG_HOME", dir.Path()},
                                                     {"XDG_STATE_HOME", dir.Path() + "/state"}};
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* out;  // what stdout begins with
    const char* err;  // what the one line on stderr begins with; "" for none
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: quimbo", ""},
      {{"-h"}, 0, "Usage: quimbo", ""},
      {{"--version"}, 0, "Quimbo " QUIMBO_TEST_VERSION "\n", ""},
      {{"--bogus", "a.mp3"}, 2, "", "quimbo: Unknown option 'bogus'"},
      {{"-x.mp3"}, 2, "", "quimbo: Unknown option 'x.mp3'"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    Program p(dir.Path(), "run" + std::to_string(run++), c.arguments, noDisplay);
    EXPECT_EQ(p.Wait(), c.status) << p.Err();
    EXPECT_EQ(p.Out().rfind(c.out, 0), 0u) << p.Out();
    const std::string err = p.Err();
    if (*c.err) {
      EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

class DesktopSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), QStringLiteral("test-client")));
    ASSERT_TRUE(client->isConnected());
    tm::WriteAudio(a, tm::FadeEdges(tm::Sine(440, 0.5, 30, kRate, 2), 0.002), tm::AudioFormat::kWavS16);
    tm::WriteAudio(b, tm::FadeEdges(tm::Sine(1000, 0.5, 30, kRate, 2), 0.002), tm::AudioFormat::kWavS16);
  }
  void TearDown() override {
    client.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("test-client"));
  }
  std::map<std::string, std::string> Env(const std::string& output) const {
    return {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}, {"QT_QPA_PLATFORM", "offscreen"},
            {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", dir.File(output)}, {"SDL_DISKAUDIODELAY", ""},
            {"XDG_CONFIG_HOME", dir.File("config")}, {"XDG_STATE_HOME", dir.File("config/state")},
            {"QUIMBO_MAPPED_MARK", ""}};
  }
  QVariant Get(const QString& property) {
    QDBusMessage m = QDBusMessage::createMethodCall(kName, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m << kPlayer << property;
    const QDBusMessage reply = client->call(m, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
  }
  bool Call(const QString& interface, const QString& method) {
    return client->call(QDBusMessage::createMethodCall(kName, kPath, interface, method), QDBus::Block, 5000).type() ==
           QDBusMessage::ReplyMessage;
  }
  QString PlayingUrl() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a poll, not a flood of calls
    if (Get(QStringLiteral("PlaybackStatus")).toString() != QLatin1String("Playing")) return {};
    return qdbus_cast<QVariantMap>(Get(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:url")).toString();
  }
  // The dominant frequency of the last quarter second the card wrote, once it has written
  // `seconds` more than it had when asked.
  double FrequencyAfter(const std::string& output, double seconds) {
    const size_t start = tm::ReadDiskAudio(dir.File(output), kRate).Frames();
    tm::Audio heard;
    tm::WaitUntil([&] {
      heard = tm::ReadDiskAudio(dir.File(output), kRate);
      return heard.Frames() > std::max<size_t>(start + static_cast<size_t>(seconds * kRate), kRate);
    }, std::chrono::seconds(30));
    const std::vector<float> left = heard.Channel(0);
    if (left.size() < kRate) return 0;
    return tm::EstimateFrequency(left, kRate, left.size() - kRate / 4, left.size());
  }

  testing::PrivateBus bus;
  tm::TempDir dir;
  const std::string a = dir.File("a.wav"), b = dir.File("b.wav");
  std::unique_ptr<QDBusConnection> client;
};

TEST_F(DesktopSession, ASecondStartHandsItsFileToTheFirstWhichPlaysIt) {
  Program first(dir.Path(), "first", {a}, Env("first.raw"));
  ASSERT_TRUE(tm::WaitUntil([&] { return PlayingUrl().endsWith(QLatin1String("/a.wav")); }, std::chrono::seconds(60)))
      << first.Err();
  EXPECT_NEAR(FrequencyAfter("first.raw", 0.5), 440, 4);

  Program second(dir.Path(), "second", {b}, Env("second.raw"));
  EXPECT_EQ(second.Wait(), 0) << second.Err();
  EXPECT_TRUE(tm::WaitUntil([&] { return PlayingUrl().endsWith(QLatin1String("/b.wav")); }, std::chrono::seconds(30)));
  EXPECT_NEAR(FrequencyAfter("first.raw", 0.5), 1000, 4) << "the first program's card plays b";
  struct stat st {};
  EXPECT_NE(::stat(dir.File("second.raw").c_str(), &st), 0) << "the second opened no sound device";

  // From a terminal without a display: a added after b, then Next.
  std::map<std::string, std::string> terminal = Env("third.raw");
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) terminal[name] = "";
  Program third(dir.Path(), "third", {"--enqueue", "--next", a}, terminal);
  EXPECT_EQ(third.Wait(), 0) << third.Err();
  EXPECT_TRUE(tm::WaitUntil([&] { return PlayingUrl().endsWith(QLatin1String("/a.wav")); }, std::chrono::seconds(30)));

  // Pause from the desktop: the card goes quiet; Quit: the program ends as Power ends it.
  ASSERT_TRUE(Call(kPlayer, QStringLiteral("Pause")));
  EXPECT_EQ(Get(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
  FrequencyAfter("first.raw", 0.5);
  const tm::Audio heard = tm::ReadDiskAudio(dir.File("first.raw"), kRate);
  const std::vector<float> left = heard.Channel(0);
  EXPECT_LT(tm::Rms(left, left.size() - kRate / 4), 1e-3) << "still sounding after Pause";
  ASSERT_TRUE(Call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")));
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  EXPECT_NE(ReadText(dir.File("config/quimbo/quimbo.ini")).find("Volume="), std::string::npos) << "settings kept";
}

TEST_F(DesktopSession, AProgramOfItsOwnLeavesTheFirstsSettingsAlone) {
  Program first(dir.Path(), "first", {a}, Env("first.raw"));
  ASSERT_TRUE(tm::WaitUntil([&] { return PlayingUrl().endsWith(QLatin1String("/a.wav")); }, std::chrono::seconds(60)))
      << first.Err();
  const std::string ini = dir.File("config/quimbo/quimbo.ini");
  const std::string mine = "[Settings]\nRepeat=2\n";
  {
    std::ofstream out(ini);
    out << mine;
  }
  std::map<std::string, std::string> env = Env("alone.raw");
  env["QUIMBO_MAPPED_MARK"] = "quit";  // ends once its window shows, saving what it would save
  Program alone(dir.Path(), "alone", {"--new-instance", b}, env);
  EXPECT_EQ(alone.Wait(), 0) << alone.Err();
  EXPECT_NE(alone.Err().find("another Quimbo owns the settings"), std::string::npos) << alone.Err();
  EXPECT_EQ(ReadText(ini), mine) << "the settings file was written again";
  EXPECT_TRUE(PlayingUrl().endsWith(QLatin1String("/a.wav"))) << "the first plays on, alone on the bus";
  ASSERT_TRUE(Call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")));
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  EXPECT_NE(ReadText(ini).find("Volume="), std::string::npos) << "the owner saves at its end";
}

}  // namespace
}  // namespace quimbo

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

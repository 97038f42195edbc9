// DesktopService on a bus of the test's own, driven as the desktop drives it: a QtDBus client on
// another connection calls the MPRIS methods, reads and writes the properties and listens for
// PropertiesChanged and Seeked; a second service hands its request to the first. The player
// behind it is DesktopPlayer over the real transport and the player's fakes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include "../app/run_until.h"
#include "../playback/player_fakes.h"
#include "desktop/mpris_adaptors.h"
#include "desktop/mpris_service.h"
#include "playback/transport.h"
#include "playback/worker_loading.h"
#include "private_bus.h"
#include "test_media.h"

namespace quimbo::desktop {
namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.quimbo");

}  // namespace

// What the client hears from the service.
class Heard : public QObject {
  Q_OBJECT

 public:
  // Maps in order of arrival: back() is the latest, and a size taken before a step shows whether
  // another has come since.
  std::vector<QVariantMap> changed;
  std::vector<qlonglong> seeked;

 public Q_SLOTS:
  // SetUp connects this slot by its signature written as text, so a change of parameter types here
  // needs the same change in SLOT there. Changes of another interface on the same path are
  // dropped.
  void OnChanged(const QString& interface, const QVariantMap& properties, const QStringList&) {
    if (interface == kPlayer) changed.push_back(properties);
  }
  void OnSeeked(qlonglong position) { seeked.push_back(position); }
};

namespace {

// Members are built top to bottom after the base: items takes the base's context and transport,
// loading takes items, and the player's callbacks reach volume and loading through this. Keep that
// order; destruction runs it backwards, so the player goes before what it uses.
struct Rig : quimbo::testing::PlayerRig {
  int32_t volume = 0;
  bool displayRefresh = false;
  TransportItemPlayer items{context, transport, [](const std::string&) { return 60.0; }};
  // Handed-over files are measured on a worker, as in the program: they join while the loop runs.
  WorkerLoading loading{playlist, items, [] { return FileProbe([](const std::string&) { return MeasuredFile{60.0, {}}; }); }};
  DesktopPlayer player{{context, transport, [this] { return volume; }, [this](int32_t v) { volume = v; },
                        [this]() -> ItemLoading& { return loading; }, displayRefresh}};
};

// Service and client live in one process but hold separate connections, so their calls cross the
// bus. SetUp claims the name; each test calls Attach itself to put the player behind it.
class Mpris : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    server = std::make_unique<DesktopService>(Connect("server"));
    ASSERT_EQ(server->ClaimOrHandOff({}), DesktopService::Claim::kOwner);
    client = std::make_unique<QDBusConnection>(Connect("client"));
    ASSERT_TRUE(client->connect(kName, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), &heard,
                                SLOT(OnChanged(QString, QVariantMap, QStringList))));
    ASSERT_TRUE(client->connect(kName, kPath, kPlayer, QStringLiteral("Seeked"), &heard, SLOT(OnSeeked(qlonglong))));
  }
  // Runs while the bus member still lives. QtDBus keeps connections by name for the whole process,
  // so without the disconnects the next test's Connect("server") would be given the old
  // connection, to a daemon that has ended.
  void TearDown() override {
    server.reset();
    client.reset();
    for (const QString& name : names) QDBusConnection::disconnectFromBus(name);
  }
  QDBusConnection Connect(const char* name) {
    names << QString::fromLatin1(name);
    return QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), QString::fromLatin1(name));
  }
  void Attach() {
    // The test of changes from the face adds its items before this call, because it expects the
    // first TimerPass afterwards to tell nothing.
    server->Attach(&rig.player, &alive, [this] { ++raised; }, [this] { ++quit; });
  }
  QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(kName, kPath, interface, method);
    m.setArguments(args);
    // BlockWithGui keeps this thread's event loop turning during the wait. The service answers in
    // the same thread, so a plain Block would keep it from running until the call timed out.
    return client->call(m, QDBus::BlockWithGui);
  }
  // An error reply, or one without arguments, gives an invalid QVariant, which reads as false,
  // zero or an empty string.
  QVariant Get(const QString& interface, const QString& property) {
    const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {interface, property});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
  }
  bool Set(const QString& property, const QVariant& value) {
    // The D-Bus method takes its third argument as a variant. Without the QDBusVariant wrapper the
    // value would be sent as its bare type and the call would not match the method's signature.
    return Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {kPlayer, property, QVariant::fromValue(QDBusVariant(value))})
               .type() == QDBusMessage::ReplyMessage;
  }
  QVariantMap Metadata() { return qdbus_cast<QVariantMap>(Get(kPlayer, QStringLiteral("Metadata"))); }
  // A round trip after which whatever the service sent before has reached the client.
  void Settle() { Get(kRoot, QStringLiteral("Identity")); }

  testing::PrivateBus bus;
  QStringList names;
  Rig rig;
  QObject alive;
  int raised = 0, quit = 0;
  std::unique_ptr<DesktopService> server;
  std::unique_ptr<QDBusConnection> client;
  Heard heard;
};

TEST_F(Mpris, TheRootInterfaceNamesTheProgramAndRaisesAndQuits) {
  Attach();
  EXPECT_EQ(Get(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Quimbo"));
  EXPECT_EQ(Get(kRoot, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("quimbo"));
  EXPECT_TRUE(Get(kRoot, QStringLiteral("CanQuit")).toBool());
  EXPECT_TRUE(Get(kRoot, QStringLiteral("CanRaise")).toBool());
  EXPECT_FALSE(Get(kRoot, QStringLiteral("HasTrackList")).toBool());
  EXPECT_EQ(Get(kRoot, QStringLiteral("SupportedUriSchemes")).toStringList(), QStringList{QStringLiteral("file")});
  // Raise has run its callback by the time its reply is here, so the count is checked at once;
  // Quit below needs the loop to run on.
  Call(kRoot, QStringLiteral("Raise"));
  EXPECT_EQ(raised, 1);
  Call(kRoot, QStringLiteral("Quit"));
  ASSERT_TRUE(RunUntil([&] { return quit == 1; }, 10000)) << "Quit acts once the call has its answer";
}

TEST_F(Mpris, CommandsDriveTheTransportAndTheStatusFollows) {
  rig.Add({"/m/a.mp3", "/m/b.mp3"}, 100);
  Attach();
  EXPECT_EQ(Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
  struct Step {
    const char* method;
    const char* status;
    const char* loaded;
  };
  // Each step starts from the state the one before it left, so the order matters. PlayPause is met
  // from Paused and, at the end, from Stopped, and both times it must play. Stop leaves a.mp3 as
  // the loaded file.
  const Step steps[] = {{"Play", "Playing", "/m/a.mp3"}, {"Pause", "Paused", "/m/a.mp3"},
                        {"PlayPause", "Playing", "/m/a.mp3"}, {"Next", "Playing", "/m/b.mp3"},
                        {"Previous", "Playing", "/m/a.mp3"}, {"Stop", "Stopped", "/m/a.mp3"},
                        {"PlayPause", "Playing", "/m/a.mp3"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.method);
    EXPECT_EQ(Call(kPlayer, QString::fromLatin1(s.method)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QString::fromLatin1(s.status));
    EXPECT_EQ(rig.media.loaded, s.loaded);
  }
}

TEST_F(Mpris, MetadataAndCanAnswersForAnEmptyListAFileAndACdTrack) {
  Attach();
  QVariantMap m = Metadata();
  EXPECT_EQ(m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
            QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
  for (const char* can : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"}) {
    EXPECT_FALSE(Get(kPlayer, QString::fromLatin1(can)).toBool()) << can;
  }
  EXPECT_TRUE(Get(kPlayer, QStringLiteral("CanControl")).toBool());

  // The byte E9 alone is not valid UTF-8. The URL must carry it as %E9, next to %20 for the space;
  // a detour through a decoded string could lose it, and the file would not be found.
  rig.Add({"/m/caf\xe9 1.mp3", "D:\\Track02.cda"}, 125.5, 0x000203);
  m = Metadata();
  EXPECT_EQ(m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), QStringLiteral("/quimbo/track/0"));
  // In microseconds: 125.5 s times 1,000,000.
  EXPECT_EQ(m.value(QStringLiteral("mpris:length")).toLongLong(), 125500000);
  EXPECT_EQ(m.value(QStringLiteral("xesam:url")).toString(), QStringLiteral("file:///m/caf%E9%201.mp3"))
      << "the name's own bytes";
  // Only the part before the odd byte is checked, as what that byte becomes in a QString is left
  // open here.
  EXPECT_TRUE(m.value(QStringLiteral("xesam:title")).toString().startsWith(QStringLiteral("caf")));
  for (const char* can : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"}) {
    EXPECT_TRUE(Get(kPlayer, QString::fromLatin1(can)).toBool()) << can;
  }

  Call(kPlayer, QStringLiteral("Next"));
  m = Metadata();
  EXPECT_EQ(m.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), QStringLiteral("/quimbo/track/1"));
  // The length comes from the 0x000203 given to Add, not from the 125.5: low byte 3 as minutes and
  // the next byte 2 as seconds make 3 * 60 + 2 = 182 s.
  EXPECT_EQ(m.value(QStringLiteral("mpris:length")).toLongLong(), 182000000) << "3:02";
  EXPECT_FALSE(m.contains(QStringLiteral("xesam:url")));
  EXPECT_FALSE(Get(kPlayer, QStringLiteral("CanSeek")).toBool()) << "a CD track only steps";
  EXPECT_TRUE(Get(kPlayer, QStringLiteral("CanPause")).toBool());
}

// A tagged file is told by its tags, each in its own field; an untagged one by its file name,
// with no artist or album.
TEST_F(Mpris, MetadataOfATaggedFileCarriesItsTitleArtistAndAlbum) {
  rig.Add({"/m/untagged.mp3"});
  rig.playlist.AppendItem(MeasuredItem("/m/t.flac", 61.0, {"Late Rain", "Ana T\xC3\xB4rres", "Wet Roads"}));
  // Empty tags must leave their keys out of the map, not send them with empty values.
  rig.playlist.AppendItem(MeasuredItem("/m/t2.flac", 61.0, {"Only a Title", "", ""}));
  Attach();
  QVariantMap m = Metadata();
  EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("untagged.mp3"));
  EXPECT_FALSE(m.contains(QStringLiteral("xesam:artist")));
  EXPECT_FALSE(m.contains(QStringLiteral("xesam:album")));
  Call(kPlayer, QStringLiteral("Next"));
  m = Metadata();
  EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Late Rain"));
  EXPECT_EQ(m.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QString::fromUtf8("Ana T\xC3\xB4rres")});
  EXPECT_EQ(m.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Wet Roads"));
  Call(kPlayer, QStringLiteral("Next"));
  m = Metadata();
  EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Only a Title"));
  EXPECT_FALSE(m.contains(QStringLiteral("xesam:artist")));
  EXPECT_FALSE(m.contains(QStringLiteral("xesam:album")));
}

TEST_F(Mpris, LoopShuffleAndVolumeAreWrittenThrough) {
  rig.Add({"/m/a.mp3"});
  Attach();
  ASSERT_TRUE(Set(QStringLiteral("LoopStatus"), QStringLiteral("Track")));
  EXPECT_EQ(rig.state.repeatMode, RepeatMode::kItem);
  // Loop and shuffle share the one repeatMode, so setting Shuffle replaces the kItem set above.
  // LoopStatus then reads Playlist, and writing None to it ends the shuffle as well.
  ASSERT_TRUE(Set(QStringLiteral("Shuffle"), true));
  EXPECT_EQ(rig.state.repeatMode, RepeatMode::kShuffle);
  EXPECT_EQ(Get(kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("Playlist"));
  ASSERT_TRUE(Set(QStringLiteral("LoopStatus"), QStringLiteral("None")));
  EXPECT_EQ(rig.state.repeatMode, RepeatMode::kNone);
  EXPECT_FALSE(Get(kPlayer, QStringLiteral("Shuffle")).toBool());
  ASSERT_TRUE(Set(QStringLiteral("Volume"), 0.25));
  // The player keeps the volume on a scale of its own, where 0.25 is stored as -2250; reading it
  // back must give 0.25 again.
  EXPECT_EQ(rig.volume, -2250);
  EXPECT_DOUBLE_EQ(Get(kPlayer, QStringLiteral("Volume")).toDouble(), 0.25);
}

TEST_F(Mpris, ChangesFromTheFaceAreToldAtTheTimerPassAndNothingWhenNothingChanged) {
  rig.Add({"/m/a.mp3", "/m/b.mp3"}, 100);
  Attach();
  rig.player.TimerPass();
  // A signal that must not come cannot be waited for. This round trip lets one already sent
  // arrive, so that the empty list means something.
  Settle();
  EXPECT_TRUE(heard.changed.empty()) << "nothing changed";

  // These calls go straight to the transport, past the desktop player, so it can learn of them
  // only by comparing state in TimerPass. Both changes are then expected in one map.
  rig.transport.Repeat();  // the face's Repeat button
  rig.transport.Play();    // and its Play button
  rig.player.TimerPass();
  ASSERT_TRUE(RunUntil([&] { return !heard.changed.empty(); }, 10000));
  // A reference into the vector, which may move its elements when the next change is pushed; use
  // it only before the loop runs again.
  const QVariantMap& c = heard.changed.back();
  EXPECT_EQ(c.value(QStringLiteral("LoopStatus")).toString(), QStringLiteral("Track"));
  EXPECT_EQ(c.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
  EXPECT_FALSE(c.contains(QStringLiteral("Metadata"))) << "the same item";
  EXPECT_FALSE(c.contains(QStringLiteral("Volume")));

  const size_t before = heard.changed.size();
  rig.transport.Next();
  rig.player.TimerPass();
  ASSERT_TRUE(RunUntil([&] { return heard.changed.size() > before; }, 10000));
  EXPECT_EQ(qdbus_cast<QVariantMap>(heard.changed.back().value(QStringLiteral("Metadata")))
                .value(QStringLiteral("mpris:trackid"))
                .value<QDBusObjectPath>()
                .path(),
            QStringLiteral("/quimbo/track/1"));
}

TEST_F(Mpris, SeeksAreToldByTheSeekedSignal) {
  rig.Add({"/m/a.mp3", "/m/b.mp3"}, 100);
  Attach();
  Call(kPlayer, QStringLiteral("Play"));
  // SetPosition names the track it means and gives an absolute time in microseconds, here 30 s.
  // The call further down with TrackId(1) must leave the position alone, as item 0 is current.
  Call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(TrackId(0)), qlonglong(30000000)});
  EXPECT_DOUBLE_EQ(rig.media.position, 30);
  ASSERT_TRUE(RunUntil([&] { return !heard.seeked.empty(); }, 10000));
  EXPECT_EQ(heard.seeked.back(), 30000000);

  Call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(TrackId(1)), qlonglong(50000000)});
  EXPECT_DOUBLE_EQ(rig.media.position, 30) << "not the current item: ignored";
  // Seek is relative: 30 s less 10 s is 20 s.
  Call(kPlayer, QStringLiteral("Seek"), {qlonglong(-10000000)});
  EXPECT_DOUBLE_EQ(rig.media.position, 20);
  EXPECT_EQ(Get(kPlayer, QStringLiteral("Position")).toLongLong(), 20000000);

  // The Position read above was a round trip, so signals sent before its reply are already counted
  // and cannot be taken for the one awaited here.
  const size_t before = heard.seeked.size();
  // The fake's position jumps from 20 to 80 with no call to the player, so TimerPass has to notice
  // the jump by itself.
  rig.media.position = 80;  // the face's seek bar
  rig.player.TimerPass();
  ASSERT_TRUE(RunUntil([&] { return heard.seeked.size() > before; }, 10000));
  EXPECT_EQ(heard.seeked.back(), 80000000);
}

TEST_F(Mpris, OpenUriAndASecondStartHandTheirFilesOver) {
  testmedia::TempDir dir;
  const std::string a = dir.File("a b.wav"), b = dir.File("b.wav");
  testmedia::WriteEmpty(a);
  testmedia::WriteEmpty(b);
  rig.Add({"/m/old.mp3"});
  rig.media.files[a] = rig.media.files[b] = {60, 0};
  Attach();
  // The URI spells the space as %20, while the loaded path must equal the plain name with its
  // space, so this checks the decoding too.
  Call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file://") + QString::fromStdString(dir.File("a%20b.wav"))});
  // The call returns before the file is in the list: a worker measures it first, and the result
  // joins while the loop runs. OpenUri replaces the list, so old.mp3 is gone and the count is 1.
  ASSERT_TRUE(RunUntil([&] { return rig.media.loaded == a; }, 10000));
  EXPECT_EQ(rig.playlist.ItemCount(), 1);
  Call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("http://example.invalid/x.mp3")});
  Settle();
  EXPECT_EQ(rig.playlist.ItemCount(), 1) << "no local file";

  // A second start on the same bus: the name is taken, so the request goes to the first.
  DesktopService second(Connect("second"));
  // The request holds the file b, the enqueue flag and a Next. With a current, b is appended at
  // index 1 and Next moves on to it. The hand-off may return before that has happened, hence the
  // wait.
  EXPECT_EQ(second.ClaimOrHandOff({{b}, true, {Command::kNext}}), DesktopService::Claim::kHandedOff);
  ASSERT_TRUE(RunUntil([&] { return rig.playlist.ItemCount() == 2 && rig.media.loaded == b; }, 10000))
      << "enqueued, then Next";
  EXPECT_EQ(rig.playlist.ItemAt(1).path, b);
}

TEST(MprisAlone, WithoutABusTheProgramRunsAlone) {
  // No connection was registered under this name, so the object is not connected and the test
  // needs no daemon.
  DesktopService service(QDBusConnection(QStringLiteral("no-such-connection")));
  EXPECT_EQ(service.ClaimOrHandOff({}), DesktopService::Claim::kAlone);
}

}  // namespace
}  // namespace quimbo::desktop

#include "mpris_service_test.moc"

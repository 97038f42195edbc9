// The program in this process with its D-Bus service on a bus of the test's own: what the desktop
// sets shows on the face, and what the face does reaches the desktop at the next timer pass.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>

#include <gtest/gtest.h>

#include "../app/run_until.h"
#include "app/pelorix_app.h"
#include "desktop/mpris_service.h"
#include "face/layout.h"
#include "mixer/slider_math.h"
#include "private_bus.h"
#include "test_media.h"

namespace quimbo {

// What the client hears.
class FaceHeard : public QObject {
  Q_OBJECT

 public:
  // In order of arrival, one map per signal; tests clear it to leave out what came before.
  std::vector<QVariantMap> changed;

 public Q_SLOTS:
  // The parameter types must match the SLOT() string in SetUp, as Qt finds the slot by that text.
  // The interface name and the list of invalidated properties are not used.
  void OnChanged(const QString&, const QVariantMap& properties, const QStringList&) { changed.push_back(properties); }
};

namespace {

namespace tm = testmedia;
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.quimbo");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

class DesktopFace : public ::testing::Test {
 protected:
  // The order matters: the files join the list first, then the service claims its name and is
  // attached to the view, and the client subscribes last. ASSERT_* ends SetUp at the first step
  // that fails.
  void SetUp() override {
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    const QString address = QString::fromStdString(bus.Address());
    tm::WriteAudio(a, tm::Sine(440, 0.5, 20, 44100, 2), tm::AudioFormat::kWavS16);
    tm::WriteAudio(b, tm::Sine(880, 0.5, 20, 44100, 2), tm::AudioFormat::kWavS16);
    CPelorixApp::Options options;
    options.arguments = {a, b};
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
    ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); })) << "the files never finished joining";
    ASSERT_EQ(view->PlaylistModel().ItemCount(), 2);
    // Server and client use separately named connections, so their messages go through the bus
    // daemon although both live in this process.
    service = std::make_unique<desktop::DesktopService>(QDBusConnection::connectToBus(address, QStringLiteral("face-server")));
    ASSERT_EQ(service->ClaimOrHandOff({}), desktop::DesktopService::Claim::kOwner);
    service->Attach(&view->Desktop(), view, {}, {});
    client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("face-client")));
    ASSERT_TRUE(client->connect(kName, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), &heard,
                                SLOT(OnChanged(QString, QVariantMap, QStringList))));
  }
  void TearDown() override {
    // The objects holding the connections go before the connections are dropped by name.
    service.reset();
    client.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("face-server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("face-client"));
  }
  bool SetVolume(double volume) {
    QDBusMessage m = QDBusMessage::createMethodCall(kName, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Set"));
    // Properties.Set takes a variant as its third argument. A bare double would be sent as type
    // "d" and change the call's signature.
    m << kPlayer << QStringLiteral("Volume") << QVariant::fromValue(QDBusVariant(volume));
    // BlockWithGui keeps the event loop running during the wait. The service answers from this
    // same process, so a plain block could keep it from replying.
    return client->call(m, QDBus::BlockWithGui).type() == QDBusMessage::ReplyMessage;
  }
  // The volume thumb as the face draws it for `volume`.
  bool ThumbDrawnFor(int32_t volume) {
    const QImage atlas = view->LoadAtlas();
    const QImage& face = view->WindowSurface().Image();
    const FaceRectXYWH& s = sprite::VolumeThumb;
    // A higher offset moves the thumb up from y = 50.
    const QPoint at(region::VolumeTrack.x, 50 - VolumeDrawOffset(volume));
    // The atlas piece is converted first because images in different formats do not compare equal.
    return face.copy(QRect(at, QSize(s.w, s.h))) == atlas.copy(QRect(s.x, s.y, s.w, s.h)).convertToFormat(face.format());
  }

  // Declared first and so destroyed last, after the members that use the bus.
  testing::PrivateBus bus;
  tm::TempDir dir;
  // Initialised from `dir`, so these must stay below it.
  const std::string a = dir.File("a.wav"), b = dir.File("b.wav");
  CPelorixApp app;
  CPelorixView* view = nullptr;
  std::unique_ptr<desktop::DesktopService> service;
  std::unique_ptr<QDBusConnection> client;
  FaceHeard heard;
};

TEST_F(DesktopFace, TheVolumeSetFromTheDesktopIsWhereTheFaceDrawsItsThumb) {
  // The desktop's 0 to 1 spans -3000 to 0: 0.5 gives (0.5 - 1) * 3000 = -1500.
  for (const auto& [set, volume] : {std::pair{0.0, -3000}, std::pair{0.5, -1500}, std::pair{1.0, 0}}) {
    SCOPED_TRACE(set);
    ASSERT_TRUE(SetVolume(set));
    // The player has the volume as soon as the call returns; the thumb is checked only after a
    // timer pass.
    EXPECT_EQ(view->MediaPlayer()->GetVolume(), volume);
    view->OnTimer();
    EXPECT_TRUE(ThumbDrawnFor(volume));
  }
}

TEST_F(DesktopFace, TheFacesNextButtonReachesTheDesktopAtTheTimerPass) {
  view->OnTimer();  // what the start-up played is told
  heard.changed.clear();
  view->OnCommand(ID_BTN_NEXT);
  view->OnTimer();
  ASSERT_TRUE(RunUntil([&] {
    // A signal may carry other properties alone, so the wait goes on until one has Metadata.
    for (const QVariantMap& c : heard.changed) {
      if (c.contains(QStringLiteral("Metadata"))) return true;
    }
    return false;
  }, 10000));
  QString url;
  // No break here: if several signals carry Metadata, the last one counts.
  for (const QVariantMap& c : heard.changed) {
    if (c.contains(QStringLiteral("Metadata"))) {
      // The nested map arrives as a QDBusArgument inside the variant, so it needs qdbus_cast to be
      // unpacked.
      url = qdbus_cast<QVariantMap>(c.value(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:url")).toString();
    }
  }
  // Only the end is compared, since the directory is a temporary one.
  EXPECT_TRUE(url.endsWith(QLatin1String("/b.wav"))) << url.toStdString();
}

}  // namespace
}  // namespace quimbo

#include "desktop_face_test.moc"

// Threading: UI thread only (see mpris_service.h).
#include "desktop/mpris_service.h"

#include <QByteArrayList>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "desktop/mpris_adaptors.h"

namespace quimbo::desktop {

namespace {

// Sent as the first argument of PropertiesChanged, so it has to match the interface name
// MprisPlayerAdaptor declares.
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// A position that differs from the one expected by more than this was moved (a seek).
constexpr int64_t kSeekSlackUs = 1500000;

QString FileUrl(const std::string& path) {
  return QStringLiteral("file://") + QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/"));
}

QString Text(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
// Tags are read as UTF-8, as the face shows them.
QString Tag(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

}  // namespace

std::vector<std::string> AbsoluteNames(const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const std::string& f : files) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(f), ec);
    // An empty name, or one that cannot be made absolute, is passed on unchanged, so the result
    // keeps the count and order of the input. Dots are folded in the text alone, without a look at
    // the disk: "/m/x/../a.mp3" becomes "/m/a.mp3".
    out.push_back(ec || f.empty() ? f : p.lexically_normal().string());
  }
  return out;
}

bool HandOff(const QDBusConnection& bus, const Request& request) {
  // Registered here as well as in the constructor, because HandOffOnSessionBus comes this way
  // without a DesktopService.
  qDBusRegisterMetaType<QByteArrayList>();
  QByteArrayList files;
  for (const std::string& f : AbsoluteNames(request.files)) files << QByteArray::fromStdString(f);
  QStringList commands;
  for (Command c : request.commands) commands << QString::fromLatin1(CommandName(c));
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kBusName), QString::fromLatin1(kObjectPath),
                                                     QString::fromLatin1(kInstanceInterface), QStringLiteral("Open"));
  // Order and types must match the parameters of InstanceAdaptor::Open, or the call finds no such
  // method.
  call << QVariant::fromValue(files) << request.enqueue << commands;
  // A local loop while it waits: the owner may be this very thread (the tests).
  const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui);
  // An error or a timeout arrives as another message type and counts as not taken.
  return reply.type() == QDBusMessage::ReplyMessage;
}

bool HandOffOnSessionBus(const Request& request) {
  const QString name = QStringLiteral("quimbo-hand-off");
  bool done = false;
  {
    // The inner block drops this connection object before disconnectFromBus, since a connection
    // stays open while an object still refers to it.
    const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    done = bus.isConnected() && HandOff(bus, request);
  }
  QDBusConnection::disconnectFromBus(name);
  return done;
}

DesktopService::DesktopService(QDBusConnection bus) : bus_(std::move(bus)) {
  // The adaptors must exist before ClaimOrHandOff exports them with the object. NotifyChanges
  // later finds the player adaptor among the children by its type.
  new MprisRootAdaptor(this);
  new MprisPlayerAdaptor(this);
  new InstanceAdaptor(this);
  qDBusRegisterMetaType<QByteArrayList>();
}

DesktopService::~DesktopService() {
  // Set in the kOwner case alone; the other outcomes leave neither name nor object behind. The
  // name goes first, the reverse of claiming, so no caller finds it without its object.
  if (registered_) {
    bus_.unregisterService(QString::fromLatin1(kBusName));
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
  }
}

DesktopService::Claim DesktopService::ClaimOrHandOff(const Request& request) {
  if (!bus_.isConnected()) return Claim::kAlone;
  // The object first: a call that finds the name must find the object too.
  if (!bus_.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
    return Claim::kAlone;
  }
  // Without queueing, a taken name is answered at once and this start does not inherit it when the
  // owner leaves.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus_.interface()->registerService(
      QString::fromLatin1(kBusName), QDBusConnectionInterface::DontQueueService,
      QDBusConnectionInterface::DontAllowReplacement);
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    registered_ = true;
    return Claim::kOwner;
  }
  // The name belongs to another program or could not be had, so this process stops serving the
  // object before it tries to hand over.
  bus_.unregisterObject(QString::fromLatin1(kObjectPath));
  if (HandOff(bus_, request)) return Claim::kHandedOff;
  std::fputs("quimbo: the Quimbo that runs does not answer; this one runs on its own\n", stderr);
  return Claim::kAlone;
}

void DesktopService::Attach(DesktopPlayer* player, QObject* alive, std::function<void()> raise,
                            std::function<void()> quit, std::function<bool()> busy) {
  player_ = player;
  busy_ = std::move(busy);
  alive_ = alive;
  raise_ = std::move(raise);
  quit_ = std::move(quit);
  if (player_) player_->onTimerPass = [this] { NotifyChanges(); };
  // Must follow the setting of player_ and alive_: until then Player() gives null and the snapshot
  // would be empty. With this baseline the first pass tells real changes, not every property.
  seen_.player = PlayerProperties();
  seen_.trackKey = Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
  sinceLook_.start();
}

void DesktopService::Handle(const Request& request) {
  DesktopPlayer* p = Player();
  if (!p) return;
  // The commands act on the list the files make, so they wait until the files have joined.
  auto commands = [this, commands = request.commands] {
    // Looked up again, because the view may have gone while the files were joining. The commands
    // are copied into the lambda for the same reason: the request may no longer exist.
    DesktopPlayer* now = Player();
    if (!now) return;
    for (Command c : commands) now->Run(c);
    NotifyChanges();
  };
  if (request.files.empty()) {
    commands();
  } else {
    p->Open(request.files, request.enqueue, stderr, commands);
  }
}

void DesktopService::HandleLater(const Request& request) {
  // Measuring and replacing the list inside a dialog's loop would change it under the dialog.
  const int delayMs = busy_ && busy_() ? 250 : 0;
  // Asks again when the timer fires, since a dialog may have opened meanwhile. A dialog that
  // closes after 600 ms is seen at 250 and 500, and the request is handled at about 750. The timer
  // dies with this object.
  QTimer::singleShot(delayMs, this, [this, request] {
    if (busy_ && busy_()) {
      HandleLater(request);
    } else {
      Handle(request);
    }
  });
}

void DesktopService::Raise() {
  if (Player() && raise_) raise_();
}

void DesktopService::Quit() {
  // After the answer, from the event loop: the quit ends the loops, then the window closes.
  if (Player() && quit_) QTimer::singleShot(0, this, [this] {
      if (Player() && quit_) quit_();
    });
}

QVariantMap DesktopService::Metadata() const {
  QVariantMap m;
  const DesktopPlayer* p = Player();
  const TrackInfo t = p ? p->Current() : TrackInfo{};
  // No player and no current item look alike to listeners: a map with just the "no track" id.
  if (!t.present) {
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(NoTrackId()));
    return m;
  }
  m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(t.index)));
  // An unknown length is left out, not sent as 0. The cast fixes the variant's type, which travels
  // as a D-Bus INT64.
  if (t.lengthUs > 0) m.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(t.lengthUs)));
  m.insert(QStringLiteral("xesam:title"), t.tags.title.empty() ? Text(t.fileName) : Tag(t.tags.title));
  // MPRIS defines the artist as a list of strings, so the single tag is wrapped in one.
  if (!t.tags.artist.empty()) m.insert(QStringLiteral("xesam:artist"), QStringList{Tag(t.tags.artist)});
  if (!t.tags.album.empty()) m.insert(QStringLiteral("xesam:album"), Tag(t.tags.album));
  if (!t.cd) m.insert(QStringLiteral("xesam:url"), FileUrl(t.path));
  return m;
}

// The keys are the D-Bus property names, because NotifyChanges sends them as they stand. Position
// is absent: it changes constantly while playing, and jumps are told by Seeked.
QVariantMap DesktopService::PlayerProperties() const {
  QVariantMap m;
  const DesktopPlayer* p = Player();
  if (!p) return m;
  const Status s = p->PlaybackStatus();
  m.insert(QStringLiteral("PlaybackStatus"), s == Status::kPlaying  ? QStringLiteral("Playing")
                                             : s == Status::kPaused ? QStringLiteral("Paused")
                                                                    : QStringLiteral("Stopped"));
  const Loop l = p->LoopStatus();
  m.insert(QStringLiteral("LoopStatus"), l == Loop::kTrack      ? QStringLiteral("Track")
                                         : l == Loop::kPlaylist ? QStringLiteral("Playlist")
                                                                : QStringLiteral("None"));
  m.insert(QStringLiteral("Shuffle"), p->Shuffle());
  m.insert(QStringLiteral("Volume"), p->Volume());
  m.insert(QStringLiteral("Metadata"), Metadata());
  m.insert(QStringLiteral("CanGoNext"), p->CanGoNext());
  m.insert(QStringLiteral("CanGoPrevious"), p->CanGoPrevious());
  m.insert(QStringLiteral("CanPlay"), p->CanPlay());
  m.insert(QStringLiteral("CanPause"), p->CanPause());
  m.insert(QStringLiteral("CanSeek"), p->CanSeek());
  return m;
}

void DesktopService::NotifyChanges(bool seeked) {
  DesktopPlayer* p = Player();
  if (!p || !registered_) return;
  const QVariantMap now = PlayerProperties();
  QVariantMap changed;
  for (auto it = now.cbegin(); it != now.cend(); ++it) {
    if (it.key() == QLatin1String("Metadata")) {
      // Metadata goes out whole when any entry differs, so a tag the new item lacks disappears for
      // listeners too.
      if (it.value().toMap() != seen_.player.value(it.key()).toMap()) changed.insert(it.key(), it.value());
    } else if (it.value() != seen_.player.value(it.key())) {
      changed.insert(it.key(), it.value());
    }
  }
  seen_.player = now;
  if (!changed.isEmpty()) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last list would name properties invalidated without a value; it is empty because the new
    // values are sent.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    bus_.send(signal);
  }
  // A position that moved otherwise than playing moves it, within the same item, was a seek
  // (the face's seek bar, Forward, Backward, or ours).
  const int64_t position = p->PositionUs();
  const QString track = now.value(QStringLiteral("Metadata")).toMap().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
  const QString status = now.value(QStringLiteral("PlaybackStatus")).toString();  // read once a pass
  // Playing from 10,000,000 with 500 ms elapsed, 10,500,000 is expected, and anything from
  // 9,000,000 to 12,000,000 passes as normal play. When not playing, the old position itself is
  // expected.
  const int64_t expected = seen_.positionUs + (seen_.playing ? sinceLook_.elapsed() * 1000 : 0);
  const bool jumped = track == seen_.trackKey && status != QLatin1String("Stopped") &&
                      (position < expected - kSeekSlackUs || position > expected + kSeekSlackUs);
  // The flag reports our own seeks even when they are shorter than the slack. A change of item
  // does not count as a jump.
  if (seeked || jumped) {
    if (auto* player = findChild<MprisPlayerAdaptor*>()) emit player->Seeked(position);
  }
  // Updated after the test, which needs the old values. Position and clock are renewed together,
  // as the next expected position is computed from both.
  seen_.positionUs = position;
  seen_.playing = status == QLatin1String("Playing");
  seen_.trackKey = track;
  sinceLook_.restart();
}

}  // namespace quimbo::desktop

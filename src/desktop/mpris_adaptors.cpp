// Threading: UI thread only (see mpris_adaptors.h).
#include "desktop/mpris_adaptors.h"

#include <QFile>
#include <QUrl>

#include <cstdio>

#include "desktop/mpris_service.h"

namespace quimbo::desktop {

namespace {

// MPRIS fixes these spellings, case included, and clients compare against them.
QString StatusName(Status s) {
  switch (s) {
    case Status::kPlaying:
      return QStringLiteral("Playing");
    case Status::kPaused:
      return QStringLiteral("Paused");
    case Status::kStopped:
      break;
  }
  return QStringLiteral("Stopped");
}

// A local file's name as bytes from a file URI (or an absolute name); empty for anything else.
std::string LocalName(const QString& uri) {
  // An absolute name is taken as it stands, with no percent-decoding: "%20" in it stays three
  // characters, while in a file URI it becomes a space.
  if (uri.startsWith(QLatin1Char('/'))) return QFile::encodeName(uri).toStdString();
  const QUrl url(uri, QUrl::StrictMode);
  if (!url.isValid() || !url.isLocalFile()) return {};
  // The encoded form keeps the bytes of a name that is not valid UTF-8.
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace

// The id names a place in the list, not a file: index 3 gives "/quimbo/track/3" whatever item is
// there. SetPosition compares the caller's id with it.
QDBusObjectPath TrackId(int index) { return QDBusObjectPath(QStringLiteral("/quimbo/track/%1").arg(index)); }
QDBusObjectPath NoTrackId() { return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")); }

// ---- Root -------------------------------------------------------------------------------------

MprisRootAdaptor::MprisRootAdaptor(DesktopService* service) : QDBusAbstractAdaptor(service), service_(service) {}

// This is only an announcement: OpenUri does not check a file's type against it.
QStringList MprisRootAdaptor::SupportedMimeTypes() const {
  return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"), QStringLiteral("audio/flac"),
          QStringLiteral("audio/ogg"), QStringLiteral("audio/mp4"), QStringLiteral("audio/x-ms-wma"),
          QStringLiteral("video/mp4"), QStringLiteral("video/x-msvideo"), QStringLiteral("video/mpeg")};
}

void MprisRootAdaptor::Raise() { service_->Raise(); }
void MprisRootAdaptor::Quit() { service_->Quit(); }

// ---- Player -----------------------------------------------------------------------------------

MprisPlayerAdaptor::MprisPlayerAdaptor(DesktopService* service) : QDBusAbstractAdaptor(service), service_(service) {
  // Connects the service's signals to those of the same signature on this adaptor, so what the
  // service emits goes out on this interface.
  setAutoRelaySignals(true);
}

// The service's player may be null, so the getters that read it fetch the pointer on every call
// and fall back to neutral values: "Stopped", "None", false or 0.
QString MprisPlayerAdaptor::PlaybackStatus() const {
  const DesktopPlayer* p = service_->Player();
  return StatusName(p ? p->PlaybackStatus() : Status::kStopped);
}

QString MprisPlayerAdaptor::LoopStatus() const {
  const DesktopPlayer* p = service_->Player();
  switch (p ? p->LoopStatus() : Loop::kNone) {
    case Loop::kTrack:
      return QStringLiteral("Track");
    case Loop::kPlaylist:
      return QStringLiteral("Playlist");
    case Loop::kNone:
      break;
  }
  return QStringLiteral("None");
}

// Matching is exact, and an unknown word leaves the mode alone. Without a player this returns
// before NotifyChanges, whereas SetShuffle and SetVolume call it either way.
void MprisPlayerAdaptor::SetLoopStatus(const QString& loop) {
  DesktopPlayer* p = service_->Player();
  if (!p) return;
  if (loop == QLatin1String("None")) {
    p->SetLoopStatus(Loop::kNone);
  } else if (loop == QLatin1String("Track")) {
    p->SetLoopStatus(Loop::kTrack);
  } else if (loop == QLatin1String("Playlist")) {
    p->SetLoopStatus(Loop::kPlaylist);
  }
  service_->NotifyChanges();
}

bool MprisPlayerAdaptor::Shuffle() const {
  const DesktopPlayer* p = service_->Player();
  return p && p->Shuffle();
}

void MprisPlayerAdaptor::SetShuffle(bool on) {
  if (DesktopPlayer* p = service_->Player()) p->SetShuffle(on);
  service_->NotifyChanges();
}

QVariantMap MprisPlayerAdaptor::Metadata() const { return service_->Metadata(); }

double MprisPlayerAdaptor::Volume() const {
  const DesktopPlayer* p = service_->Player();
  return p ? p->Volume() : 0.0;
}

// The player rounds to a slider step, so a client may read back a slightly different value from
// the one it wrote.
void MprisPlayerAdaptor::SetVolume(double volume) {
  if (DesktopPlayer* p = service_->Player()) p->SetVolume(volume);
  service_->NotifyChanges();
}

// MPRIS and the player both count in microseconds, so the value needs no conversion.
qlonglong MprisPlayerAdaptor::Position() const {
  const DesktopPlayer* p = service_->Player();
  return p ? p->PositionUs() : 0;
}

bool MprisPlayerAdaptor::CanGoNext() const { return service_->Player() && service_->Player()->CanGoNext(); }
bool MprisPlayerAdaptor::CanGoPrevious() const { return service_->Player() && service_->Player()->CanGoPrevious(); }
bool MprisPlayerAdaptor::CanPlay() const { return service_->Player() && service_->Player()->CanPlay(); }
bool MprisPlayerAdaptor::CanPause() const { return service_->Player() && service_->Player()->CanPause(); }
bool MprisPlayerAdaptor::CanSeek() const { return service_->Player() && service_->Player()->CanSeek(); }

// The transport calls travel as a request with no files, enqueue off and one command; the order
// inside the braces is files, enqueue, commands. They go to the service rather than straight to
// DesktopPlayer::Run.
void MprisPlayerAdaptor::Next() { service_->Handle({{}, false, {Command::kNext}}); }
void MprisPlayerAdaptor::Previous() { service_->Handle({{}, false, {Command::kPrevious}}); }
void MprisPlayerAdaptor::Pause() { service_->Handle({{}, false, {Command::kPause}}); }
void MprisPlayerAdaptor::PlayPause() { service_->Handle({{}, false, {Command::kPlayPause}}); }
void MprisPlayerAdaptor::Stop() { service_->Handle({{}, false, {Command::kStop}}); }
void MprisPlayerAdaptor::Play() { service_->Handle({{}, false, {Command::kPlay}}); }

// SeekBy also returns true when it went on to the next item, so that is notified as well, while a
// refused seek is not. NotifyChanges gets `true` here and in SetPosition, the two calls that move
// the position.
void MprisPlayerAdaptor::Seek(qlonglong offset) {
  DesktopPlayer* p = service_->Player();
  if (p && p->SeekBy(offset)) service_->NotifyChanges(true);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
  DesktopPlayer* p = service_->Player();
  if (!p) return;
  const TrackInfo t = p->Current();
  // A position for an item that is no longer current is stale: ignored, as MPRIS says.
  if (!t.present || trackId != TrackId(t.index)) return;
  // SetPositionUs refuses a position outside the item or an item that cannot seek, and then
  // nothing is notified.
  if (p->SetPositionUs(position)) service_->NotifyChanges(true);
}

void MprisPlayerAdaptor::OpenUri(const QString& uri) {
  const std::string name = LocalName(uri);
  // A URI that gives no local name is reported on stderr alone: the method returns normally, so
  // the D-Bus caller sees no error.
  if (name.empty()) {
    std::fprintf(stderr, "quimbo: not opened from the desktop: %s is no local file\n", uri.toUtf8().constData());
    return;
  }
  service_->HandleLater({{name}, false, {}});
}

// ---- quimbo.Instance --------------------------------------------------------------------------

InstanceAdaptor::InstanceAdaptor(DesktopService* service) : QDBusAbstractAdaptor(service), service_(service) {}

// File names come as byte arrays because D-Bus strings must be valid UTF-8 and file names need not
// be. An unknown command name is skipped without a message, and the others keep their order.
void InstanceAdaptor::Open(const QByteArrayList& files, bool enqueue, const QStringList& commands) {
  Request request;
  request.enqueue = enqueue;
  for (const QByteArray& f : files) request.files.push_back(f.toStdString());
  for (const QString& name : commands) {
    Command c{};
    if (CommandFromName(name.toStdString(), c)) request.commands.push_back(c);
  }
  // The caller has its answer at once; the files are measured after.
  service_->HandleLater(request);
}

}  // namespace quimbo::desktop

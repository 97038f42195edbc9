// DesktopService: the program on the session bus. It owns the name
// org.mpris.MediaPlayer2.quimbo, which makes it the one instance: a second start finds the name
// taken and hands its files and commands over (quimbo.Instance.Open at the same object path)
// instead of playing over it. At /org/mpris/MediaPlayer2 it serves MPRIS: the root interface
// (Raise, Quit) and the player (mpris_adaptors.h), over a DesktopPlayer, and tells listeners
// what changed at each timer pass (PropertiesChanged, Seeked).
//
// Threading: UI thread only. QtDBus delivers the calls to this object's thread, so a call that
// comes while start-up still runs waits in the event queue until the loop runs.
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <string>
#include <vector>

#include "desktop/command_line.h"
#include "desktop/desktop_player.h"

namespace quimbo::desktop {

inline constexpr const char* kBusName = "org.mpris.MediaPlayer2.quimbo";
inline constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kInstanceInterface = "quimbo.Instance";

// What one start asks of the program: its files (absolute, bytes) and commands.
struct Request {
  std::vector<std::string> files;
  bool enqueue = false;
  std::vector<Command> commands;
};

// Makes the names absolute against the working folder, so another program can open them.
std::vector<std::string> AbsoluteNames(const std::vector<std::string>& files);

// Gives the request to the program that owns the name on `bus`: true once it has taken it.
bool HandOff(const QDBusConnection& bus, const Request& request);
// The same over a connection of its own to the session bus, for a start without a display
// before any application object but a QCoreApplication exists.
bool HandOffOnSessionBus(const Request& request);

class DesktopService : public QObject {
  Q_OBJECT

 public:
  enum class Claim { kOwner, kHandedOff, kAlone };

  // `bus` is the session bus for the program, a private bus in tests.
  explicit DesktopService(QDBusConnection bus = QDBusConnection::sessionBus());
  ~DesktopService() override;

  // Serves the object, then takes the name. When another program owns it the request goes
  // there (kHandedOff); with no bus, or when the owner does not answer, kAlone (one line says
  // why when a bus was there).
  Claim ClaimOrHandOff(const Request& request);

  // The player the calls go to; `alive` guards it (the view that owns it), `raise` and `quit`
  // act on the window; while `busy` holds (a dialog runs its own loop) files wait.
  void Attach(DesktopPlayer* player, QObject* alive, std::function<void()> raise, std::function<void()> quit,
              std::function<bool()> busy = {});
  // A request of this start's own command line or of a later start.
  void Handle(const Request& request);
  // The same from the event loop, once the call that brought it has its answer.
  void HandleLater(const Request& request);

  // ---- For the adaptors ----
  DesktopPlayer* Player() const { return alive_ ? player_ : nullptr; }
  void Raise();
  void Quit();
  // Tells listeners what changed since the last look; `seeked`: a seek of ours just happened.
  void NotifyChanges(bool seeked = false);
  QVariantMap Metadata() const;

 private:
  struct Seen {
    QVariantMap player;  // the Player properties last told
    int64_t positionUs = 0;
    bool playing = false;
    QString trackKey;
  };
  QVariantMap PlayerProperties() const;

  QDBusConnection bus_;
  bool registered_ = false;
  DesktopPlayer* player_ = nullptr;
  QPointer<QObject> alive_;
  std::function<void()> raise_, quit_;
  std::function<bool()> busy_;
  Seen seen_;
  QElapsedTimer sinceLook_;
};

}  // namespace quimbo::desktop

// WorkerLoading: paths measured on a worker join the list in their order as they are measured;
// the first file of a hand-over plays while the last is still being measured; Cancel and Clear
// keep what joined and drop what the worker still measures; a loader that goes while its worker
// measures ends it without a late item. The worker's probe is held at chosen files by a gate, so
// every "while" here is a state of the worker, never a time.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "../app/run_until.h"
#include "desktop/desktop_player.h"
#include "player_fakes.h"
#include "playback/transport.h"
#include "playback/worker_loading.h"
#include "playlist/playlist_commands.h"
#include "test_media.h"

namespace quimbo {
namespace {

using testing::PlayerRig;

// The worker's probe: lengths by path; a held path waits until the test lets it go.
class GatedProbe {
 public:
  std::map<std::string, double> lengths;
  void Hold(const std::string& path) {
    const std::lock_guard lock(mu_);
    held_.insert(path);
  }
  void Release() {
    {
      const std::lock_guard lock(mu_);
      held_.clear();
    }
    cv_.notify_all();
  }
  // The held path the worker is waiting at, if any.
  std::optional<std::string> Waiting() {
    const std::lock_guard lock(mu_);
    return waiting_;
  }
  std::vector<std::string> Probed() {
    const std::lock_guard lock(mu_);
    return probed_;
  }
  FileProbe Make() {
    return [this](const std::string& path) {
      std::unique_lock lock(mu_);
      probed_.push_back(path);
      if (held_.count(path)) waiting_ = path;
      cv_.wait(lock, [&] { return held_.count(path) == 0; });
      waiting_.reset();
      const auto it = lengths.find(path);
      return MeasuredFile{it == lengths.end() ? 0.0 : it->second, {"t-" + path, "", ""}};
    };
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::set<std::string> held_;
  std::optional<std::string> waiting_;
  std::vector<std::string> probed_;
};

// Keeps the cancel the commands hand over with the progress, as a Cancel button would.
struct ProgressDialogs : PlaylistDialogs {
  std::deque<std::vector<std::string>> add;
  std::function<void()> cancel;
  int done = 0;
  std::optional<std::string> OpenMediaFile() override { return std::nullopt; }
  std::vector<std::string> AddFiles() override {
    auto v = add.empty() ? std::vector<std::string>{} : add.front();
    if (!add.empty()) add.pop_front();
    return v;
  }
  std::optional<std::string> LoadPlaylistFile() override { return std::nullopt; }
  std::optional<std::string> SavePlaylistFile() override { return std::nullopt; }
  void FileError(const std::string&, int, bool) override {}
  void MeasuringProgress(int, int, const std::function<void()>& c) override { cancel = c; }
  void MeasuringDone() override { ++done; }
};

class WorkerLoadingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "worker_loading_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  // A failed check may leave the worker held: let it go before the loader waits for it.
  void TearDown() override {
    gate.Release();
    loading.reset();
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const PlayItem& i : rig.playlist) out.push_back(i.path);
    return out;
  }
  bool WaitsAt(const std::string& path) {
    return RunUntil([&] { return gate.Waiting() == path; }, 20000);
  }
  bool Settle() {
    return RunUntil([&] { return !loading->Loading(); }, 20000);
  }

  GatedProbe gate;
  PlayerRig rig;
  TransportItemPlayer items{rig.context, rig.transport, [](const std::string&) { return 0.0; }};
  std::unique_ptr<WorkerLoading> loading =
      std::make_unique<WorkerLoading>(rig.playlist, items, [this] { return gate.Make(); });
};

TEST_F(WorkerLoadingTest, ItemsJoinInTheirOrderWithTheirTagsAndCdTracksAreMeasuredOnTheUiThread) {
  rig.cd.trackLengths[2] = 0x000304;
  std::vector<std::string> first, second;
  for (int i = 0; i < 500; ++i) {
    const std::string p = "/m/" + std::to_string(i) + ".ogg";
    gate.lengths[p] = i % 7 == 3 ? 0.0 : 1.0 + i;  // some give no length
    (i < 300 ? first : second).push_back(p);
  }
  first.insert(first.begin() + 100, "Track02.cda");
  first.insert(first.begin() + 50, "");
  std::vector<std::string> skipped;
  LoadHooks hooks;
  hooks.skipped = [&](const std::string& p) { skipped.push_back(p); };
  loading->Load(first, hooks);
  loading->Load(second, {});
  ASSERT_TRUE(Settle());
  std::vector<std::string> want, wantSkipped;
  for (const std::vector<std::string>* list : {&first, &second}) {
    for (const std::string& p : *list) {
      if (p.empty()) continue;
      if (IsCdTrack(p) || gate.lengths[p] > 0) {
        want.push_back(p);
      } else if (list == &first) {
        wantSkipped.push_back(p);  // the second job has no skipped hook
      }
    }
  }
  EXPECT_EQ(Paths(), want);
  EXPECT_EQ(skipped, wantSkipped);
  const auto cd = std::find(want.begin(), want.end(), "Track02.cda") - want.begin();
  EXPECT_EQ(rig.playlist.ItemAt(int(cd)).duration, double(0x000304));
  EXPECT_EQ(rig.playlist.ItemAt(0).tags.title, "t-/m/0.ogg");
  for (const std::string& p : gate.Probed()) EXPECT_FALSE(IsCdTrack(p)) << "the worker never touches the CD device";
}

TEST_F(WorkerLoadingTest, AHandedOverListPlaysItsFirstFileBeforeTheLastIsMeasured) {
  bool displayRefresh = false;
  desktop::DesktopPlayer player{{rig.context, rig.transport, [] { return 0; }, [](int32_t) {},
                                 [this]() -> ItemLoading& { return *loading; }, displayRefresh}};
  rig.Add({"old.mp3"});
  testmedia::TempDir dir;
  std::vector<std::string> files;
  for (const char* n : {"a.wav", "b.wav", "c.wav", "last.wav"}) {
    files.push_back(dir.File(n));
    testmedia::WriteEmpty(files.back());
    gate.lengths[files.back()] = 5;
    rig.media.files[files.back()] = {5, 0};
  }
  gate.Hold(files.back());
  bool then = false;
  player.Open(files, false, stderr, [&] { then = true; });
  ASSERT_TRUE(WaitsAt(files.back()));
  ASSERT_TRUE(RunUntil([&] { return rig.playlist.ItemCount() == 3; }, 20000));
  EXPECT_EQ(rig.media.loaded, files[0]) << "the first plays while the last is measured";
  EXPECT_EQ(rig.playlist.ItemAt(0).path, files[0]) << "the old list went when the first joined";
  EXPECT_FALSE(then) << "the commands after the files wait for all of them";
  gate.Release();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Paths(), files);
  EXPECT_TRUE(then);
}

// Cancel (the progress dialog's button) and Clear while the worker is held at the third file.
TEST_F(WorkerLoadingTest, CancelKeepsWhatJoinedAndClearEmptiesTheListForGood) {
  const std::vector<std::string> paths{"/m/1.ogg", "/m/2.ogg", "/m/3.ogg", "/m/4.ogg", "/m/5.ogg"};
  for (const std::string& p : paths) gate.lengths[p] = 10;
  gate.lengths["/m/new.ogg"] = 10;
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "Clear" : "Cancel");
    rig.playlist.ClearItems();
    ProgressDialogs dialogs;
    bool refresh = false;
    items.UseLoading(*loading);
    PlaylistCommands commands{rig.playlist, items, dialogs, refresh};
    gate.Hold(paths[2]);
    dialogs.add = {paths, {"/m/new.ogg"}};
    commands.AddToPlaylist();
    ASSERT_TRUE(WaitsAt(paths[2]));
    ASSERT_TRUE(RunUntil([&] { return rig.playlist.ItemCount() == 2; }, 20000));
    ASSERT_TRUE(dialogs.cancel);
    if (clear) {
      commands.ClearPlaylist();
    } else {
      dialogs.cancel();
    }
    EXPECT_FALSE(loading->Loading());
    EXPECT_EQ(dialogs.done, 1) << "the progress ends";
    const size_t probedBefore = gate.Probed().size();
    gate.Release();
    // A later Add is not cancelled: once it has joined, whatever the worker still had has gone.
    commands.AddToPlaylist();
    ASSERT_TRUE(Settle());
    const std::vector<std::string> kept =
        clear ? std::vector<std::string>{"/m/new.ogg"} : std::vector<std::string>{paths[0], paths[1], "/m/new.ogg"};
    EXPECT_EQ(Paths(), kept);
    EXPECT_EQ(gate.Probed().size(), probedBefore + 1) << "4.ogg and 5.ogg are never measured";
  }
}

TEST_F(WorkerLoadingTest, ALoaderThatGoesWhileItsWorkerMeasuresEndsItAndAddsNothingLate) {
  for (const char* p : {"/m/1.ogg", "/m/2.ogg", "/m/3.ogg"}) gate.lengths[p] = 10;
  gate.Hold("/m/2.ogg");
  bool ended = false;
  LoadHooks hooks;
  hooks.ended = [&](bool) { ended = true; };
  loading->Load({"/m/1.ogg", "/m/2.ogg", "/m/3.ogg"}, hooks);
  ASSERT_TRUE(WaitsAt("/m/2.ogg"));
  ASSERT_TRUE(RunUntil([&] { return rig.playlist.ItemCount() == 1; }, 20000));
  gate.Release();
  loading.reset();  // waits for the probe it is in; what it measured is posted to no one
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.playlist.ItemCount(), 1);
  EXPECT_FALSE(ended) << "no hook runs once the loader is gone";
}

}  // namespace
}  // namespace quimbo

#include "playback/command_line_files.h"
#include "playback/printable_name.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "player_fakes.h"
#include "playback/transport.h"
#include "playlist/playlist.h"

namespace quimbo {
namespace {

namespace fs = std::filesystem;

class CommandLineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quimbo-cmdline-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder");
    for (const char* name : {"a.wav", "b.flac", "silent.txt", "caf\xe9.mp3"}) std::ofstream(dir / name) << "x";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Hands `args` to a player that measures on this thread, then copies its list into `list` and
  // the number of items into `added`; answers everything written to the error stream.
  std::string Run(const std::vector<std::string>& args, Playlist& list, int& added) {
    std::FILE* err = std::tmpfile();
    testing::PlayerRig rig;
    TransportItemPlayer player{rig.context, rig.transport, [this](const std::string& p) {
                                 measured.push_back(p);
                                 const auto it = lengths.find(fs::path(p).filename().string());
                                 return it == lengths.end() ? 0.0 : it->second;
                               }};
    AppendCommandLineFiles(args, player.Loading(), err);
    list = rig.playlist;
    added = list.ItemCount();
    std::rewind(err);
    std::string text;
    for (int c; (c = std::fgetc(err)) != EOF;) text += static_cast<char>(c);
    std::fclose(err);
    return text;
  }

  fs::path dir;
  std::map<std::string, double> lengths{{"a.wav", 2.5}, {"b.flac", 61.0}, {"caf\xe9.mp3", 9.0}};
  std::vector<std::string> measured;
};

TEST_F(CommandLineFiles, ReadableFilesJoinInOrderAndTheRestAreSkippedWithOneLineEach) {
  Playlist list;
  int added = 0;
  const std::string d = dir.string();
  const std::string err = Run({d + "/b.flac", d + "/missing.ogg", d + "/folder", d + "/silent.txt", d + "/a.wav", ""},
                              list, added);
  EXPECT_EQ(added, 2);
  ASSERT_EQ(list.ItemCount(), 2);
  EXPECT_EQ(list.ItemAt(0), (PlayItem{d + "/b.flac", 61.0}));
  EXPECT_EQ(list.ItemAt(1), (PlayItem{d + "/a.wav", 2.5}));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
  EXPECT_NE(err.find("missing.ogg"), std::string::npos);
  EXPECT_NE(err.find("silent.txt"), std::string::npos);
  // Only the files are measured, never a missing name or a folder.
  EXPECT_EQ(measured.size(), 3u);
}

// The command line takes what a drop takes: a folder gives the files directly in it, sorted (its
// subfolders are not entered), and a .pla file the entries it lists, where it was named.
TEST_F(CommandLineFiles, FoldersAndListsAreTakenAsADropTakesThem) {
  const std::string d = dir.string();
  fs::create_directories(dir / "album" / "inner");
  for (const char* name : {"album/b.wav", "album/a.wav", "album/inner/deep.wav"}) std::ofstream(dir / name) << "x";
  lengths["deep.wav"] = 1.0;
  lengths["b.wav"] = 3.0;
  std::ofstream(dir / "mine.PLA", std::ios::binary) << d + "/b.flac" << '\0' << d + "/missing.ogg" << '\0' << d + "/a.wav" << '\0';
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> paths;
    int errorLines;
  };
  const Case cases[] = {
      {{d + "/album"}, {d + "/album/a.wav", d + "/album/b.wav"}, 0},
      {{d + "/mine.PLA"}, {d + "/b.flac", d + "/a.wav"}, 1},
      {{d + "/a.wav", d + "/mine.PLA", d + "/album"}, {d + "/a.wav", d + "/b.flac", d + "/a.wav", d + "/album/a.wav", d + "/album/b.wav"}, 1},
      {{d + "/folder"}, {}, 1},  // a folder without files says so
      {{d + "/nolist.pla"}, {}, 1},
      // Another player's list: its relative entries found beside it, a URL skipped with one line.
      {{d + "/peer.m3u"}, {d + "/album/b.wav", d + "/a.wav"}, 1},
      {{d + "/peer.pls"}, {d + "/a.wav"}, 0},
      // An album's cue sheet: its tracks, a FILE that is gone said in one line.
      {{d + "/album.cue"}, {d + "/album.cue#1", d + "/album.cue#2"}, 1},
  };
  std::ofstream(dir / "album.cue") << "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                                      "INDEX 01 00:01:00\nFILE gone.wav WAVE\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n";
  lengths["album.cue#1"] = 1.0;
  lengths["album.cue#2"] = 1.5;
  std::ofstream(dir / "peer.m3u") << "#EXTM3U\n#EXTINF:3,B\nalbum/b.wav\nhttp://radio.invalid/s\n" + d + "/a.wav\n";
  std::ofstream(dir / "peer.pls") << "[playlist]\nFile1=file://" + d + "/a.wav\nNumberOfEntries=1\nVersion=2\n";
  lengths["a.wav"] = 2.5;
  for (const Case& c : cases) {
    Playlist list;
    int added = 0;
    const std::string err = Run(c.args, list, added);
    std::vector<std::string> paths;
    for (const PlayItem& item : list) paths.push_back(item.path);
    EXPECT_EQ(paths, c.paths) << c.args[0];
    EXPECT_EQ(added, int(c.paths.size()));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.errorLines) << err;
  }
  // Relative names of folders and lists too.
  Playlist list;
  int added = 0;
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  Run({"album", "mine.PLA"}, list, added);
  fs::current_path(before);
  EXPECT_EQ(added, 4);
}

TEST_F(CommandLineFiles, NamesAreBytesAndRelativeNamesBecomeAbsolute) {
  Playlist list;
  int added = 0;
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const std::string err = Run({"caf\xe9.mp3", "./folder/../a.wav"}, list, added);
  fs::current_path(before);
  EXPECT_TRUE(err.empty()) << err;
  ASSERT_EQ(list.ItemCount(), 2);
  EXPECT_EQ(list.ItemAt(0).path, (dir / "caf\xe9.mp3").string());
  EXPECT_EQ(list.ItemAt(1).path, (dir / "a.wav").string());
}

TEST_F(CommandLineFiles, ControlBytesInANameAreNotWrittenToTheTerminal) {
  EXPECT_EQ(PrintableName("a\x1b[2Jb\n"), "a\\x1B[2Jb\\x0A");
  EXPECT_EQ(PrintableName("caf\xe9"), "caf\xe9");
}

}  // namespace
}  // namespace quimbo

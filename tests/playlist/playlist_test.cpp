/*
 * Exercises the playlist from its helpers up to whole editing sequences. The helper tests feed
 * tables of paths, tags and durations to the free functions. The list tests build a short list
 * with Make, set the current, selected and top index by hand, run one operation and compare the
 * remaining order and the indices. Two kinds of edit are told apart: primitives that leave the
 * indices alone, and operations that repair them. The last test mixes both kinds at random and
 * checks the index ranges after each step.
 */
#include "playlist/playlist.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quimbo {
namespace {

// Reduces a list to its paths in order, so a test can state the expected contents as plain
// strings.
std::vector<std::string> Paths(const Playlist& list) {
  std::vector<std::string> out;
  for (const PlayItem& item : list) out.push_back(item.path);
  return out;
}

// Gives each item the same duration and goes through AppendItem, which leaves the indices at their
// initial values; a test sets them afterwards. The path alone decides whether an item counts as a
// CD track.
Playlist Make(const std::vector<std::string>& paths) {
  Playlist list;
  for (const auto& p : paths) list.AppendItem({p, 100.0});
  return list;
}

TEST(PlaylistHelpers, IsCdTrack) {
  // The match is on the ending and is case sensitive. ".cda" alone is enough, "cda" lacks the dot,
  // and in "song.cda.mp3" the letters are not at the end.
  struct Case { const char* path; bool cd; };
  const Case cases[] = {
      {"track05.CDA", false}, {"D:\\Track05.cda", true}, {"Track12.cda", true},
      {".cda", true},         {"cda", false},            {"", false},
      {"song.cda.mp3", false}, {"/media/cd/Track01.cda", true}, {"Track01.cdaa", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCdTrack(c.path), c.cd) << c.path;
}

TEST(PlaylistHelpers, DisplayName) {
  // The name is what follows the last separator of either kind, whatever the platform:
  // "/home/u/a\b.mp3" gives "b.mp3". A path that ends in a separator has an empty name.
  struct Case { std::string path; std::string name; };
  const Case cases[] = {
      {"C:\\Music\\song.mp3", "song.mp3"},
      {"Track05.cda", "Track05.cda"},
      {"C:\\Music\\", ""},
      {"/home/u/music/song.ogg", "song.ogg"},
      {"/home/u/music/", ""},
      {"/home/u/a\\b.mp3", "b.mp3"},
      {"C:\\x/y\\z.wav", "z.wav"},
      {"", ""},
      // Bytes that are not UTF-8 pass through untouched.
      {"/m/caf\xe9.mp3", "caf\xe9.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayName(c.path), c.name) << c.path;
}

// The shown name a file's tags give: "Artist – Title", the title alone, nothing without a title.
TEST(PlaylistHelpers, TagName) {
  // The name is bounded at 400 bytes. In the long case the artist takes 300 and the separator 5
  // (space, three-byte dash, space), which leaves 95 for the title. With 397 bytes of artist and a
  // space, the dash would need bytes 399 to 401, so the name stops at 398.
  struct Case { ItemTags tags; std::string name; };
  const Case cases[] = {
      {{"Late Rain", "Ana T\xC3\xB4rres", "Wet Roads"}, "Ana T\xC3\xB4rres \xE2\x80\x93 Late Rain"},
      {{"Only a Title", "", "An Album"}, "Only a Title"},
      {{"", "Nobody Named It", "An Album"}, ""},
      {{}, ""},
      {{std::string(300, 'x'), std::string(300, 'a'), ""}, std::string(300, 'a') + " \xE2\x80\x93 " + std::string(95, 'x')},
      // The bound falls inside the dash: the name ends before it, not in half of it.
      {{"t", std::string(397, 'a'), ""}, std::string(397, 'a') + " "},
  };
  for (const Case& c : cases) EXPECT_EQ(TagName(c.tags), c.name) << c.tags.title;
  // The name is worked out from the tags when the item is made and is stored beside them;
  // ShownName then gives that stored name.
  const PlayItem item = MeasuredItem("/m/x.flac", 12.5, cases[0].tags);
  EXPECT_EQ(item, (PlayItem{"/m/x.flac", 12.5, cases[0].name, cases[0].tags}));
  EXPECT_EQ(ShownName(item), cases[0].name);
}

TEST(PlaylistHelpers, LengthReadsMinutesAndSeconds) {
  // The path selects how the duration is read. For a CD track it is packed with minutes in the
  // lowest byte and seconds in the next, so 0x0A0504 is 4:05, or 4 * 60 + 5 = 245 seconds. For
  // other items it is seconds with the fraction dropped; negative, NaN and unrepresentably large
  // values give zero.
  struct Case { PlayItem item; ItemLength length; int seconds; };
  const Case cases[] = {
      {{"Track03.cda", double(0x0A0504)}, {4, 5}, 245},  // frames ignored
      {{"song.mp3", 245.9}, {4, 5}, 245},
      {{"song.mp3", 59.99}, {0, 59}, 59},
      {{"song.mp3", 0.0}, {0, 0}, 0},
      {{"song.mp3", -3.0}, {0, 0}, 0},
      {{"song.mp3", std::nan("")}, {0, 0}, 0},
      {{"song.mp3", 1e300}, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LengthOf(c.item), c.length) << c.item.path << " " << c.item.duration;
    EXPECT_EQ(LengthSeconds(c.item), c.seconds) << c.item.path << " " << c.item.duration;
  }
}

TEST(Playlist, StartsEmptyWithTheInitialIndices) {
  Playlist list;
  EXPECT_EQ(list.ItemCount(), 0);
  EXPECT_EQ(list.currentIndex, 0);
  EXPECT_EQ(list.topIndex, 0);
  EXPECT_EQ(list.selectedIndex, -1);
  EXPECT_FALSE(list.restartFromFirst);
  // Index 0 names no item in an empty list, so the answer comes from the detached copy, which is
  // still a default item.
  EXPECT_EQ(list.CurrentItem(), PlayItem{});
}

TEST(Playlist, PrimitivesKeepOrderAndLeaveIndicesAlone) {
  // The path "b" occurs twice to show that removal goes by position: the second "b" stays.
  Playlist list = Make({"a", "b", "c", "b"});
  list.currentIndex = 2;
  list.selectedIndex = 1;
  list.topIndex = 1;
  list.RemoveItemAt(1);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{"a", "c", "b"}));
  // Index 2 meant "c" before the removal and means "b" now. Whoever calls the primitive has to
  // correct the indices.
  EXPECT_EQ(list.currentIndex, 2);
  EXPECT_EQ(list.selectedIndex, 1);
  EXPECT_EQ(list.topIndex, 1);
  list.AppendItem({"d", 1.5});
  EXPECT_EQ(list.ItemAt(3), (PlayItem{"d", 1.5}));
  list.ClearItems();
  EXPECT_EQ(list.ItemCount(), 0);
  // The index now points past the end of an empty list, which is why ClearItems needs ResetIndices
  // after it.
  EXPECT_EQ(list.currentIndex, 2);
}

TEST(Playlist, RemoveSelectedItem) {
  // The current and top index each drop by one when the removed row is at or before them, but not
  // below 0. Removing row 1 with current 3 and top 2 gives 2 and 1, and "d" is still the current
  // item.
  struct Case {
    int selected, current, top;
    int wantCurrent, wantTop;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {2, 2, 2, 1, 1, {"a", "b", "d"}},  // the current item: the one before it becomes current
      {0, 0, 0, 0, 0, {"b", "c", "d"}},  // item 0 stays 0
      {1, 3, 2, 2, 1, {"a", "c", "d"}},  // before the current item: current follows its item
      {3, 1, 0, 1, 0, {"a", "b", "c"}},  // after both: nothing moves
      {3, 3, 3, 2, 2, {"a", "b", "c"}},  // the last item
  };
  for (const Case& c : cases) {
    Playlist list = Make({"a", "b", "c", "d"});
    list.selectedIndex = c.selected;
    list.currentIndex = c.current;
    list.topIndex = c.top;
    ASSERT_TRUE(list.RemoveSelectedItem());
    EXPECT_EQ(Paths(list), c.left) << "selected " << c.selected;
    EXPECT_EQ(list.currentIndex, c.wantCurrent) << "selected " << c.selected;
    EXPECT_EQ(list.topIndex, c.wantTop) << "selected " << c.selected;
    EXPECT_EQ(list.selectedIndex, -1);
    EXPECT_TRUE(list.restartFromFirst);
  }
  // Without a selection the call reports false and leaves even the restart flag alone. Removing
  // the only item leaves current and top at 0, not at -1.
  Playlist one = Make({"a"});
  one.selectedIndex = -1;
  EXPECT_FALSE(one.RemoveSelectedItem());
  EXPECT_FALSE(one.restartFromFirst);
  EXPECT_EQ(one.ItemCount(), 1);
  one.selectedIndex = 0;
  EXPECT_TRUE(one.RemoveSelectedItem());
  EXPECT_EQ(one.ItemCount(), 0);
  EXPECT_EQ(one.currentIndex, 0);
  EXPECT_EQ(one.topIndex, 0);
}

TEST(Playlist, ClearKeepsTheCurrentItemForTheSeekBar) {
  Playlist list = Make({"a", "Track02.cda", "c"});
  list.currentIndex = 1;
  list.selectedIndex = 2;
  list.topIndex = 2;
  list.ClearList();
  EXPECT_EQ(list.ItemCount(), 0);
  // The copy is taken from the current row 1, not from the selected row 2, and CurrentItem returns
  // it for as long as the list is empty.
  EXPECT_EQ(list.detachedItem, (PlayItem{"Track02.cda", 100.0}));
  EXPECT_EQ(list.CurrentItem(), list.detachedItem);
  EXPECT_EQ(list.currentIndex, 0);
  EXPECT_EQ(list.topIndex, 0);
  EXPECT_EQ(list.selectedIndex, -1);
  EXPECT_TRUE(list.restartFromFirst);

  // Clearing an empty list changes nothing, not even the flag or the detached copy.
  list.restartFromFirst = false;
  list.ClearList();
  EXPECT_FALSE(list.restartFromFirst);
  EXPECT_EQ(list.detachedItem.path, "Track02.cda");
  // Once the list holds items again, they stand for the current item.
  list.AppendItem({"z", 3.0});
  EXPECT_EQ(list.CurrentItem().path, "z");
}

TEST(Playlist, MoveCurrentWrapsAndScrollsToIt) {
  Playlist list = Make({"a", "b", "c"});
  // One past the last row wraps to the first and -1 wraps to the last. The top index follows the
  // current one, so the item is in view.
  list.MoveCurrentTo(3);
  EXPECT_EQ(list.currentIndex, 0);
  list.MoveCurrentTo(-1);
  EXPECT_EQ(list.currentIndex, 2);
  EXPECT_EQ(list.topIndex, 2);
  list.StopAtEnd();
  EXPECT_EQ(list.currentIndex, 0);
  EXPECT_EQ(list.topIndex, 0);
  EXPECT_TRUE(list.restartFromFirst);
}

TEST(Playlist, RowsAndScrollStayInsideTheList) {
  Playlist list = Make({"a", "b", "c"});
  list.SelectRow(2);
  EXPECT_EQ(list.selectedIndex, 2);
  list.SelectRow(3);
  // A row outside the list clears the selection instead of being clamped to the last row.
  EXPECT_EQ(list.selectedIndex, -1);
  list.PickAndMakeCurrent(1);
  EXPECT_EQ(list.currentIndex, 1);
  EXPECT_EQ(list.selectedIndex, 1);
  list.PickAndMakeCurrent(7);  // a row below the last item: nothing
  EXPECT_EQ(list.currentIndex, 1);
  // Scrolling does clamp: 9 becomes the last index, 2, and -4 becomes 0.
  list.ScrollTo(9);
  EXPECT_EQ(list.topIndex, 2);
  list.ScrollTo(-4);
  EXPECT_EQ(list.topIndex, 0);
}

TEST(Playlist, TrayOpenRemovesTheCdTracks) {
  // The current index drops by the number of tracks removed before it: 3 - 2 = 1 in the first
  // case. In these cases the selection survives only where the current index stays put and the
  // selected row still exists.
  struct Case {
    std::vector<std::string> items;
    int current, selected, top;
    std::vector<std::string> left;
    int wantCurrent, wantSelected, wantTop;
  };
  const Case cases[] = {
      // Two tracks before the current file: it stays current, the panel scrolls to it.
      {{"A", "Track01.cda", "Track02.cda", "B"}, 3, 0, 0, {"A", "B"}, 1, -1, 1},
      // Current at file A: the indices stay.
      {{"A", "Track01.cda", "Track02.cda", "B"}, 0, 0, 0, {"A", "B"}, 0, 0, 0},
      // The current track was the last item: the last item left becomes current.
      {{"A", "Track01.cda", "Track02.cda"}, 2, 0, 0, {"A"}, 0, -1, 0},
      {{"A", "B", "Track01.cda"}, 2, -1, 2, {"A", "B"}, 1, -1, 1},
      // Nothing before the current item went, but the pick and the scroll pointed past the end.
      {{"A", "Track01.cda", "Track02.cda"}, 0, 2, 2, {"A"}, 0, -1, 0},
      // Only tracks: the list empties.
      {{"Track01.cda", "Track02.cda"}, 1, 1, 1, {}, 0, -1, 0},
      // Track files picked by hand go too; case matters.
      {{"D:\\Track05.cda", "x.CDA", "Track03.cda"}, 1, -1, 0, {"x.CDA"}, 0, -1, 0},
  };
  for (const Case& c : cases) {
    Playlist list = Make(c.items);
    list.currentIndex = c.current;
    list.selectedIndex = c.selected;
    list.topIndex = c.top;
    const int removed = list.RemoveCdTracks();
    const std::string what = "current " + std::to_string(c.current) + " of " +
                             std::to_string(c.items.size());
    // The return value is the number of items that went, here the difference between the two
    // sizes.
    EXPECT_EQ(removed, int(c.items.size() - c.left.size())) << what;
    EXPECT_EQ(Paths(list), c.left) << what;
    EXPECT_EQ(list.currentIndex, c.wantCurrent) << what;
    EXPECT_EQ(list.selectedIndex, c.wantSelected) << what;
    EXPECT_EQ(list.topIndex, c.wantTop) << what;
  }
}

// Every index-moving operation, applied in a long random sequence, keeps the indices inside the
// list, and the edits that must not lose the current item keep it current.
TEST(Playlist, InvariantsHoldOverRandomOperations) {
  // With a given standard library the fixed seed repeats the same sequence, so the step and
  // operation in a failure trace can be reached again.
  std::mt19937 rng(20261222);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Playlist list;
  // The counter makes each path unique, so equal paths before and after an operation mean the same
  // item.
  int serial = 0;
  for (int step = 0; step < 5000; ++step) {
    const int n = list.ItemCount();
    const std::string before = n ? list.ItemAt(list.currentIndex).path : "";
    const int op = pick(0, 10);
    // Stays false for operations that may change the current item; those are checked for index
    // ranges only.
    bool currentKept = false;
    switch (op) {
      case 0:
      case 1: {
        const bool cd = pick(0, 2) == 0;
        list.AppendItem({(cd ? "Track" : "file") + std::to_string(++serial) + (cd ? ".cda" : ".mp3"),
                         double(pick(1, 600))});
        currentKept = n > 0;
        break;
      }
      case 2: {
        // Read before the call, because a removal resets the selection to -1.
        const int sel = list.selectedIndex;
        const bool removedOther = sel >= 0 && sel != list.currentIndex;
        list.RemoveSelectedItem();
        currentKept = removedOther;
        break;
      }
      case 3:
        if (pick(0, 4) == 0) list.ClearList();
        break;
      case 4:
        // The range reaches past both ends, so invalid rows are tried as well.
        list.SelectRow(pick(-2, n + 2));
        currentKept = n > 0;
        break;
      case 5:
        list.PickAndMakeCurrent(pick(-1, n));
        break;
      case 6:
        list.ScrollTo(pick(-3, n + 3));
        currentKept = n > 0;
        break;
      case 7:
        // Steps of one from either end exercise the wrap. On an empty list the index still has to
        // come out as 0.
        list.MoveCurrentTo(list.currentIndex + pick(-1, 1));
        break;
      case 8:
        list.StopAtEnd();
        break;
      case 9:
        if (pick(0, 3) == 0) {
          // A current file must survive the removal, while a current CD track is itself removed
          // and promises nothing.
          const bool currentIsFile = n > 0 && !IsCdTrack(before);
          list.RemoveCdTracks();
          currentKept = currentIsFile;
        }
        break;
      case 10:
        if (pick(0, 5) == 0) {
          list.ClearItems();
          list.ResetIndices();
        }
        break;
    }
    const int now = list.ItemCount();
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
    if (now == 0) {
      ASSERT_EQ(list.currentIndex, 0);
      ASSERT_EQ(list.topIndex, 0);
      ASSERT_EQ(list.selectedIndex, -1);
    } else {
      ASSERT_GE(list.currentIndex, 0);
      ASSERT_LT(list.currentIndex, now);
      ASSERT_GE(list.topIndex, 0);
      ASSERT_LT(list.topIndex, now);
      ASSERT_GE(list.selectedIndex, -1);
      ASSERT_LT(list.selectedIndex, now);
    }
    if (currentKept) {
      // Compared by path, since the index of a kept item may have moved.
      ASSERT_EQ(list.ItemAt(list.currentIndex).path, before);
    }
  }
}

}  // namespace
}  // namespace quimbo

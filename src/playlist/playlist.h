// The playlist: the one ordered list of everything the player can play (media files and CD
// tracks side by side), and the indices that say which item the transport works on, which row
// the user picked and how far the panel is scrolled.
//
// Paths are bytes exactly as a file dialog, a playlist file or the CD poller gave them; they are
// never converted to text here, so names that are not valid UTF-8 survive a save and a load.
//
// The primitive list operations (AppendItem, RemoveItemAt, ClearItems) leave the indices alone.
// Each event that moves the indices has its own operation below, and each of those leaves the
// model with: 0 <= currentIndex < n and 0 <= topIndex < n while n >= 1, selectedIndex -1 or in
// 0..n-1; currentIndex 0, topIndex 0 and selectedIndex -1 while the list is empty. Callers that
// use only the primitives restore that themselves (KeepIndicesInRange does it).
//
// Threading: UI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quimbo {

// The title, artist and album tags a file's measuring open read (bytes; empty: none).
struct ItemTags {
  std::string title;
  std::string artist;
  std::string album;

  bool operator==(const ItemTags&) const = default;
};

struct PlayItem {
  std::string path;
  // Seconds for a media file; for a CD track the device's MSF length (minutes in bits 0-7,
  // seconds in 8-15, frames in 16-23) stored as a double. 0: no measurable length.
  double duration = 0.0;
  // What the file's tags name it ("Artist – Title"), read when it was measured; empty: none.
  // Bytes as the file has them, never stored in a .pla file.
  std::string title = {};
  // The tags it was composed from, for the desktop's metadata; never stored in a .pla file.
  ItemTags tags = {};

  bool operator==(const PlayItem&) const = default;
};

// True exactly when the path's last four bytes are ".cda" (case matters).
bool IsCdTrack(std::string_view path);
// The name after the path's last separator ('\' as the playlist files and CD items write it, or
// '/'); the whole path when it holds neither; empty when the path ends in one.
std::string DisplayName(std::string_view path);
// The name the face shows for the item: its tag title, else DisplayName of its path.
std::string ShownName(const PlayItem& item);
// The name tags give: "Artist – Title", or the title alone; empty without a title. Held to 400
// bytes.
std::string TagName(const ItemTags& tags);
// A measured item: its path, length and tags, titled by TagName.
PlayItem MeasuredItem(const std::string& path, double duration, const ItemTags& tags);

// An item's length as the display reads it: whole minutes and the seconds beyond them. Frames of
// a CD track are dropped.
struct ItemLength {
  int minutes = 0;
  int seconds = 0;
  bool operator==(const ItemLength&) const = default;
};
ItemLength LengthOf(const PlayItem& item);
// The length in whole seconds (minutes * 60 + seconds).
int LengthSeconds(const PlayItem& item);

class Playlist {
 public:
  using const_iterator = std::vector<PlayItem>::const_iterator;

  int currentIndex = 0;
  int selectedIndex = -1;
  int topIndex = 0;
  // What the player holds no longer stands for the item at currentIndex: the next automatic
  // advance goes to item 0, and Play of a paused or stopped media file loads it afresh.
  bool restartFromFirst = false;
  // The item at currentIndex as it was when the list was cleared under it (for the seek bar).
  PlayItem detachedItem;
  // The player holds detachedItem, no longer the item at currentIndex: the list was cleared or
  // replaced, or its current item removed, while that item played or paused. The face names
  // detachedItem and marks no row until an item starts or the player stops.
  bool detached = false;

  // Primitives; the indices are not touched.
  void AppendItem(const PlayItem& item);
  void RemoveItemAt(int index);  // 0 <= index < ItemCount()
  void ClearItems();
  const PlayItem& ItemAt(int index) const;  // 0 <= index < ItemCount()
  int ItemCount() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  // The item the seek bar and the time display stand for: detachedItem while detached or while
  // the list is empty, else the current one.
  const PlayItem& CurrentItem() const;
  // The row the panel marks as playing: currentIndex, or -1 while detached.
  int PlayingRow() const { return detached ? -1 : currentIndex; }
  // The sound the player holds goes on while the list changes under it (Clear, Load, removing the
  // current row): keeps the current item in detachedItem and sets detached, and restartFromFirst
  // so that the next advance and Play start from the list. Nothing happens while already
  // detached or while the list is empty.
  void DetachCurrent();
  // An item starts, or the player stops: the face follows the list again.
  void EndDetachment() { detached = false; }

  // A fresh list (Open, Load): first item current, nothing picked, scrolled to the top.
  // restartFromFirst and detachedItem stay as they are.
  void ResetIndices();
  // Remove: takes out the picked row. False (and nothing changes) when no row is picked.
  bool RemoveSelectedItem();
  // Clear: keeps a copy of the current item in detachedItem, empties the list and resets the
  // indices. Nothing happens to an empty list.
  void ClearList();
  // A click on a panel row (-1 or out of range: nothing picked).
  void SelectRow(int index);
  // A double-click on a panel row: that row becomes current and picked.
  void PickAndMakeCurrent(int index);
  // The scrollbar: first row shown, held inside the list.
  void ScrollTo(int top);
  // Previous, Next, a shuffled pick, an automatic advance: `index` becomes current and the panel
  // scrolls to it. An index outside the list is taken modulo the item count.
  void MoveCurrentTo(int index);
  // Playback stopped at the end of the list (or of an item while the list is empty).
  void StopAtEnd();
  // The CD tray opened: removes every CD track. Items that were before the current one move the
  // current one down; when any did, the pick is dropped and the panel scrolls to the current item.
  // When the current item itself went and nothing followed it, the last item becomes current.
  // Returns the number of items removed.
  int RemoveCdTracks();

  // Brings indices that an edit left outside the list back in (see the header's first comment).
  void KeepIndicesInRange();

 private:
  std::vector<PlayItem> items_;
};

}  // namespace quimbo

// Threading: UI thread only (see playlist.h).
#include "playlist/playlist.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quimbo {

bool IsCdTrack(std::string_view path) { return path.ends_with(".cda"); }

std::string DisplayName(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos) return std::string(path);
  return std::string(path.substr(cut + 1));
}

std::string ShownName(const PlayItem& item) { return item.title.empty() ? DisplayName(item.path) : item.title; }

std::string TagName(const ItemTags& tags) {
  if (tags.title.empty()) return {};
  std::string text = tags.artist.empty() ? tags.title : tags.artist + " \xE2\x80\x93 " + tags.title;  // an en dash
  constexpr size_t kMaxBytes = 400;
  if (text.size() <= kMaxBytes) return text;
  // Cut on a character's first byte, so a bounded name never ends in half a character.
  size_t cut = kMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

PlayItem MeasuredItem(const std::string& path, double duration, const ItemTags& tags) {
  return {path, duration, TagName(tags), tags};
}

ItemLength LengthOf(const PlayItem& item) {
  // Durations come from devices and files; a NaN or a value beyond 32 bits reads as no length
  // rather than as undefined behaviour.
  const double d = item.duration;
  // Testing !(d > 0.0) also catches a NaN, for which d <= 0.0 would be false; the upper bound of
  // 2^32 keeps the cast to uint32_t defined.
  if (!(d > 0.0) || d >= 4294967296.0) return {};
  const auto whole = static_cast<uint32_t>(std::trunc(d));
  // A CD length of 6403 is 25 * 256 + 3, so it reads as 3 minutes 25 seconds; a media file of
  // 205.7 seconds gives the same through 205 / 60 and 205 % 60.
  if (IsCdTrack(item.path)) {
    return {static_cast<int>(whole & 0xFF), static_cast<int>((whole >> 8) & 0xFF)};
  }
  return {static_cast<int>(whole / 60), static_cast<int>(whole % 60)};
}

int LengthSeconds(const PlayItem& item) {
  const ItemLength len = LengthOf(item);
  return len.minutes * 60 + len.seconds;
}

void Playlist::AppendItem(const PlayItem& item) { items_.push_back(item); }

void Playlist::RemoveItemAt(int index) { items_.erase(items_.begin() + index); }

void Playlist::ClearItems() { items_.clear(); }

const PlayItem& Playlist::ItemAt(int index) const { return items_[static_cast<size_t>(index)]; }

const PlayItem& Playlist::CurrentItem() const {
  return (detached || items_.empty()) ? detachedItem : ItemAt(currentIndex);
}

// Has to run before the list is edited, because it copies the item while currentIndex still points
// at it.
void Playlist::DetachCurrent() {
  if (detached || items_.empty()) return;
  detachedItem = ItemAt(currentIndex);
  detached = true;
  restartFromFirst = true;
}

void Playlist::ResetIndices() {
  currentIndex = 0;
  selectedIndex = -1;
  topIndex = 0;
}

bool Playlist::RemoveSelectedItem() {
  if (selectedIndex < 0 || selectedIndex >= ItemCount()) return false;
  const int removed = selectedIndex;
  RemoveItemAt(removed);
  // With current item 3, removing row 1 makes it 2, still the same item; removing row 3 itself
  // also gives 2, now the item before it. The floor of 0 covers removing the first row.
  if (removed <= currentIndex) currentIndex = std::max(0, currentIndex - 1);
  if (removed <= topIndex) topIndex = std::max(0, topIndex - 1);
  restartFromFirst = true;
  selectedIndex = -1;
  return true;
}

void Playlist::ClearList() {
  if (items_.empty()) return;
  // While detached, detachedItem already holds what the player is playing, so it must not be
  // overwritten by the list's current item.
  if (!detached) detachedItem = ItemAt(currentIndex);
  ClearItems();
  ResetIndices();
  restartFromFirst = true;
}

void Playlist::SelectRow(int index) {
  selectedIndex = (index >= 0 && index < ItemCount()) ? index : -1;
}

// Unlike SelectRow, an index outside the list leaves the existing pick as it is.
void Playlist::PickAndMakeCurrent(int index) {
  if (index < 0 || index >= ItemCount()) return;
  currentIndex = index;
  selectedIndex = index;
}

void Playlist::ScrollTo(int top) {
  topIndex = items_.empty() ? 0 : std::clamp(top, 0, ItemCount() - 1);
}

void Playlist::MoveCurrentTo(int index) {
  const int n = ItemCount();
  if (n == 0) {
    ResetIndices();
    return;
  }
  // In C++ the remainder keeps the sign of index, hence the added n: with 5 items, -1 gives -1,
  // then 4, so Previous from the first item wraps to the last, and 5 gives 0.
  currentIndex = ((index % n) + n) % n;
  topIndex = currentIndex;
}

void Playlist::StopAtEnd() {
  currentIndex = 0;
  topIndex = 0;
  restartFromFirst = true;
}

int Playlist::RemoveCdTracks() {
  int before = 0;
  int k = 0;
  // The lambda captures before and k by reference, so the counts hold even if the algorithm copies
  // it; k is the item's index before removal, which relies on items being tested front to back.
  const auto kept = std::remove_if(items_.begin(), items_.end(), [&](const PlayItem& item) {
    const bool cd = IsCdTrack(item.path);
    if (cd && k < currentIndex) ++before;
    ++k;
    return cd;
  });
  const int removed = static_cast<int>(items_.end() - kept);
  items_.erase(kept, items_.end());
  // For a.mp3, x.cda, b.mp3 with current 2, before is 1 and current becomes 1, still b.mp3. A
  // removed current item is not counted, so the index then falls on the next item kept.
  if (before > 0) {
    selectedIndex = -1;
    currentIndex -= before;
    topIndex = currentIndex;
  }
  // The current track may have been the last item, and a pick or the scroll position may have
  // pointed past what is left.
  KeepIndicesInRange();
  return removed;
}

void Playlist::KeepIndicesInRange() {
  // The empty list returns early because std::clamp with an upper bound of -1 below 0 is
  // undefined.
  const int n = ItemCount();
  if (n == 0) {
    ResetIndices();
    return;
  }
  currentIndex = std::clamp(currentIndex, 0, n - 1);
  topIndex = std::clamp(topIndex, 0, n - 1);
  if (selectedIndex < -1 || selectedIndex >= n) selectedIndex = -1;
}

}  // namespace quimbo

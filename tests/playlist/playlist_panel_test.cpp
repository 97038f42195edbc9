// The playlist panel on a window surface: rows, lengths, the scrollbar and the row presses.
#include "playlist/playlist_panel.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include "face/layout.h"
#include "playlist/playlist.h"
#include "player_fakes.h"

namespace quimbo {
namespace {

using testing::PlayerRig;

class NoDialogs : public PlaylistDialogs {
 public:
  std::optional<std::string> OpenMediaFile() override { return std::nullopt; }
  std::vector<std::string> AddFiles() override { return {}; }
  std::optional<std::string> LoadPlaylistFile() override { return std::nullopt; }
  std::optional<std::string> SavePlaylistFile() override { return std::nullopt; }
  void FileError(const std::string&, int, bool) override {}
  void MeasuringProgress(int, int, const std::function<void()>&) override {}
  void MeasuringDone() override {}
};

// An atlas of one grey, so whatever the panel writes stands out.
class PanelTest : public ::testing::Test {
 protected:
  PanelTest() : atlas(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32) {
    atlas.fill(qRgb(40, 40, 40));
    // The thumb sprites get colours of their own.
    for (int y = 270; y < 280; ++y)
      for (int x = 40; x < 50; ++x) {
        atlas.setPixel(x, y, qRgb(1, 2, 3));
        atlas.setPixel(x, y + 10, qRgb(4, 5, 6));
      }
    fonts.panelFont.setPixelSize(10);
  }
  void Items(int n) {
    for (int i = 0; i < n; ++i) rig.Add({"/music/song number " + std::to_string(i) + " with a long name.mp3"}, 61.0);
  }
  int ThumbTop() const {
    for (int y = 160; y < 230; ++y)
      if (surface.Image().pixel(155, y) == qRgb(1, 2, 3) || surface.Image().pixel(155, y) == qRgb(4, 5, 6)) return y;
    return -1;
  }
  // Rows (0..4) holding anything but the background.
  std::vector<bool> RowsWritten(int xFrom = 14, int xTo = 136) const {
    std::vector<bool> rows(5, false);
    for (int r = 0; r < 5; ++r)
      for (int y = 165 + 12 * r; y < 177 + 12 * r && !rows[size_t(r)]; ++y)
        for (int x = xFrom; x < xTo && !rows[size_t(r)]; ++x) rows[size_t(r)] = surface.Image().pixel(x, y) != qRgb(40, 40, 40);
    return rows;
  }

  QImage atlas;
  Surface surface{QSize(kFaceWidth, kFaceHeight), QColor(40, 40, 40)};
  FaceFonts fonts;
  DrawingPass pass{atlas, surface, fonts};
  PlayerRig rig;
  DragMode dragMode = DragMode::kNone;
  bool displayRefresh = false;
  NoDialogs dialogs;
  TransportItemPlayer player{rig.context, rig.transport, [](const std::string&) { return 1.0; }};
  PlaylistPanel panel{rig.playlist, player, dragMode, dialogs, displayRefresh};
};

TEST(PlaylistPanelText, FormatDuration) {
  struct Case { PlayItem item; const char* text; };
  const Case cases[] = {
      {{"Track01.cda", double(0x0A0504)}, "04:05"},
      {{"a.mp3", 59.9}, "00:59"},
      {{"a.mp3", 225}, "03:45"},
      {{"a.mp3", 7500}, "125:00"},
      {{"a.mp3", 0}, "00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.item), c.text) << c.item.duration;
  EXPECT_EQ(ScrollThumbOffset(3, 10), 20);
  EXPECT_EQ(ScrollThumbOffset(0, 1), 0);
  EXPECT_EQ(ScrollThumbOffset(1, 2), 60);
}

TEST_F(PanelTest, ThumbFollowsTheScrollPositionAndShowsItsDrag) {
  Items(10);
  rig.playlist.topIndex = 3;
  panel.DrawPlaylistPanel(pass);
  EXPECT_EQ(ThumbTop(), 180);
  EXPECT_EQ(surface.Image().pixel(155, 189), qRgb(1, 2, 3));
  EXPECT_EQ(surface.Image().pixel(155, 190), qRgb(40, 40, 40));
  dragMode = DragMode::kScrollbar;
  panel.DrawPlaylistPanel(pass);
  EXPECT_EQ(surface.Image().pixel(155, 180), qRgb(4, 5, 6));
}

TEST_F(PanelTest, PressAndDragOnTheScrollbarUseTheirOwnOffsets) {
  Items(10);
  EXPECT_FALSE(panel.ScrollbarZoneClick(pass, 155, 190));
  EXPECT_EQ(rig.playlist.topIndex, 4);
  panel.ScrollbarDragMove(pass, 155, 190);
  EXPECT_EQ(rig.playlist.topIndex, 3);
  // The thumb itself (top 3: y 180..189) starts a drag.
  EXPECT_TRUE(panel.ScrollbarZoneClick(pass, 150, 185));
  panel.ScrollbarDragMove(pass, 155, 400);
  EXPECT_EQ(rig.playlist.topIndex, 9);
  panel.ScrollbarDragMove(pass, 155, 0);
  EXPECT_EQ(rig.playlist.topIndex, 0);
}

TEST_F(PanelTest, PressOnTheLastRowZoneSelectsTheSixthItemOnlyWhenThereIsOne) {
  for (int n : {5, 6}) {
    PlayerRig fresh;
    rig.playlist = Playlist();
    Items(n);
    panel.PlaylistZoneClick(pass, 50, 229);
    EXPECT_EQ(rig.playlist.selectedIndex, n == 6 ? 5 : -1) << n;
  }
  rig.playlist.SelectRow(-1);
  panel.PlaylistZoneClick(pass, 50, 160);
  EXPECT_EQ(rig.playlist.selectedIndex, 0);
}

TEST_F(PanelTest, DrawsTheRowsFromTheTopAndCutsLongNames) {
  Items(3);
  rig.playlist.topIndex = 2;
  panel.DrawPlaylistPanel(pass);
  EXPECT_EQ(RowsWritten(), (std::vector<bool>{true, false, false, false, false}));
  // Between the name and the length cells nothing is written, however long the name.
  const RowCells cells = LayOutRow(fonts.panelFont, 165, "x", "01:01");
  EXPECT_EQ(RowsWritten(cells.nameCell.right() + 1, cells.lengthCell.left()), (std::vector<bool>(5, false)));
  rig.playlist.topIndex = 0;
  panel.DrawPlaylistPanel(pass);
  EXPECT_EQ(RowsWritten(), (std::vector<bool>{true, true, true, false, false}));
}

// Cut text: a length shows whole, flush right, and a name that does not fit ends in an ellipsis
// inside its cell, for the fonts of every size the face may get.
TEST(PlaylistPanelText, LengthsFitWholeAndLongNamesEndInAnEllipsis) {
  for (const int pixels : {8, 9, 10, 12}) {
    QFont font;
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    struct Case { const char* name; const char* length; bool cut; };
    const Case cases[] = {
        {"a.mp3", "00:30", false},
        {"song number 1 with a name far too long for the row.mp3", "03:45", true},
        {"x.ogg", "125:00", false},
    };
    for (const Case& c : cases) {
      const RowCells cells = LayOutRow(font, 177, c.name, c.length);
      EXPECT_GE(cells.lengthCell.width(), metrics.horizontalAdvance(c.length)) << pixels << c.length;
      EXPECT_EQ(cells.lengthCell.right(), 135) << "flush right";
      EXPECT_LT(cells.nameCell.right(), cells.lengthCell.left() - 1) << "a gap before the length";
      EXPECT_EQ(cells.nameCell.left(), 14);
      EXPECT_LE(metrics.horizontalAdvance(cells.name), cells.nameCell.width()) << pixels << c.name;
      EXPECT_EQ(cells.name.endsWith(QChar(0x2026)), c.cut) << pixels << c.name;
      if (!c.cut) {
        EXPECT_EQ(cells.name, c.name);
      }
    }
  }
}

// What a row shows is its texts whole: the same pixels as the name and the length drawn where
// the row puts them with nothing clipped.
TEST_F(PanelTest, ARowShowsItsNameAndLengthUncut) {
  Items(1);
  panel.DrawPlaylistPanel(pass);
  const QString name = QStringLiteral("song number 0 with a long name.mp3");
  const RowCells cells = LayOutRow(fonts.panelFont, 165, name, QStringLiteral("01:01"));
  Surface whole{QSize(kFaceWidth, kFaceHeight), QColor(40, 40, 40)};
  whole.Blit(atlas, QRect(0, 0, kFaceWidth, kFaceHeight), QPoint(0, 0));
  const QRect everywhere(0, 0, kFaceWidth, kFaceHeight);
  const QColor red(255, 0, 0);  // the current item's colour
  whole.TextOut(fonts.panelFont, red, everywhere, cells.nameCell.topLeft(), cells.name);
  whole.TextOut(fonts.panelFont, red, everywhere, cells.lengthCell.topLeft(), QStringLiteral("01:01"));
  const QRect row(10, 165, 130, 12);
  EXPECT_EQ(surface.Image().copy(row), whole.Image().copy(row));
}

// A row names a tagged item by its title, drawn as a file of that name would be.
TEST_F(PanelTest, ARowShowsTheTagTitleInPlaceOfTheFileName) {
  rig.playlist.AppendItem({"/music/track07.mp3", 61.0, "Ana \xE2\x80\x93 Rain"});
  panel.DrawPlaylistPanel(pass);
  const QImage tagged = surface.Image().copy(10, 165, 130, 12);
  rig.playlist.ClearItems();
  rig.playlist.AppendItem({"/music/Ana \xE2\x80\x93 Rain", 61.0});
  panel.DrawPlaylistPanel(pass);
  EXPECT_EQ(surface.Image().copy(10, 165, 130, 12), tagged);
  // Bytes that are not UTF-8 show as replacements, drawn like any text.
  rig.playlist.ClearItems();
  rig.playlist.AppendItem({"/music/x.mp3", 61.0, "bad \xFF\xFE bytes"});
  panel.DrawPlaylistPanel(pass);
  EXPECT_NE(surface.Image().copy(10, 165, 130, 12), tagged);
}

TEST_F(PanelTest, CurrentRowIsRedAndThePickedRowOpaque) {
  Items(3);
  rig.playlist.currentIndex = 1;
  rig.playlist.selectedIndex = 2;
  panel.DrawPlaylistPanel(pass);
  auto has = [&](int row, auto test) {
    for (int y = 165 + 12 * row; y < 177 + 12 * row; ++y)
      for (int x = 14; x < 108; ++x)
        if (test(surface.Image().pixel(x, y))) return true;
    return false;
  };
  EXPECT_TRUE(has(1, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80; }));
  EXPECT_FALSE(has(0, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80; }));
  EXPECT_TRUE(has(0, [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 80; }));
  EXPECT_TRUE(has(2, [](QRgb p) { return p == qRgb(255, 255, 255); }));
  // Drawn again, the rows look the same.
  const QImage once = surface.Image().copy(10, 165, 130, 60);
  panel.DrawPlaylistPanel(pass);
  EXPECT_EQ(surface.Image().copy(10, 165, 130, 60), once);
}

// The picked row's highlight is the whole row: under the name, across the gap before the length
// and under the length, however short the name; the rows around it keep the skin.
TEST_F(PanelTest, ThePickedRowsHighlightFillsTheWholeRow) {
  rig.playlist.AppendItem({"/music/a.mp3", 61.0});
  rig.playlist.AppendItem({"/music/b.mp3", 61.0});
  rig.playlist.selectedIndex = 1;
  panel.DrawPlaylistPanel(pass);
  const QRect row = RowHighlight(165 + 12);
  EXPECT_LE(row.left(), 14);
  EXPECT_GE(row.right(), 135);
  int white = 0, skin = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x) {
      const QRgb p = surface.Image().pixel(x, y);
      white += p == qRgb(255, 255, 255);
      skin += p == qRgb(40, 40, 40);
    }
  EXPECT_EQ(skin, 0) << "nothing of the row shows the skin";
  EXPECT_GT(white, row.width() * row.height() / 2);
  EXPECT_EQ(RowsWritten(138, 140), (std::vector<bool>(5, false))) << "the glass's rim stays";
  const QRect above(row.left(), row.top() - 12, row.width(), 12);
  int aboveWhite = 0;
  for (int y = above.top(); y <= above.bottom(); ++y)
    for (int x = above.left(); x <= above.right(); ++x) aboveWhite += surface.Image().pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_EQ(aboveWhite, 0) << "the row that is not picked has no highlight";
}

TEST_F(PanelTest, DoubleClickPlaysTheRow) {
  Items(3);
  rig.playlist.topIndex = 0;
  panel.PlaylistZoneDoubleClick(pass, 50, 180);  // row 1
  EXPECT_EQ(rig.playlist.currentIndex, 1);
  EXPECT_EQ(rig.playlist.selectedIndex, 1);
  EXPECT_EQ(rig.media.loaded, rig.playlist.ItemAt(1).path);
  rig.ClearLog();
  panel.PlaylistZoneDoubleClick(pass, 200, 180);  // outside the rows
  panel.PlaylistZoneDoubleClick(pass, 50, 220);   // below the last item
  EXPECT_TRUE(rig.log.empty());
}

TEST_F(PanelTest, EmptyingTheListRestoresTheRowsOnce) {
  Items(2);
  panel.DrawPlaylistPanel(pass);
  rig.playlist.ClearList();
  panel.DrawPlaylistPanel(pass);
  EXPECT_EQ(RowsWritten(), (std::vector<bool>(5, false)));
  EXPECT_EQ(ThumbTop(), 160);
}

}  // namespace
}  // namespace quimbo

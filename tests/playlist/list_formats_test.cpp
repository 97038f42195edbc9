/*
 * Checks reading and saving of the playlist formats: PLA, M3U, M3U8, PLS and XSPF. Reading takes
 * two steps: DetectListFormat picks a format from the name and the bytes, then ParseList turns the
 * bytes into paths, resolving relative ones against the folder it is given. Saving goes through
 * SerializeList, with FormatOfName choosing by extension. Everything runs on strings in memory, so
 * the paths named need not exist. Entries that cannot be used are counted as skipped lines, not
 * treated as errors.
 */
#include "playlist/list_formats.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/base/log.h"
#include "playlist/pla_file.h"
#include "playlist/playlist.h"

namespace quimbo {
namespace {

using namespace std::string_literals;
using Paths = std::vector<std::string>;

// Lists as the peers write them: Audacious (file:// URLs, #EXTINF), VLC and mpv (relative
// paths), PLS version 2 with its keys in any order, XSPF with a playlist title and an
// application's extension.
TEST(ListFormats, ListsWrittenByOtherPlayers) {
  struct Case {
    const char* name;
    std::string bytes;
    ListFormat format;
    Paths paths;
    size_t skipped;
  };
  // Relative names are joined to /lists/here and tidied, so "../Music/x" becomes "/lists/Music/x".
  // PLS entries follow their numbers, not their lines: File2 comes first in the text but second in
  // the result. URLs of http, https and smb are skipped with a line, as are file URLs naming a
  // host other than localhost, while an XSPF track without a location gives neither path nor line.
  // Content outweighs the extension except for .pla: list.m3u opening with [Playlist] is read as
  // PLS.
  const Case cases[] = {
      {"audacious.m3u",
       "#EXTM3U\n#EXTINF:215,Some Band - Some Song\nfile:///home/u/Music/a%20b.flac\n"
       "#EXTINF:-1,Radio\nhttp://radio.invalid/stream\nfile://localhost/home/u/caf%C3%A9.ogg\n",
       ListFormat::kM3u, {"/home/u/Music/a b.flac", "/home/u/caf\xc3\xa9.ogg"}, 1},
      {"vlc.m3u8",
       "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:100,Artist - T\xc3\xadtulo\r\n../Music/t\xc3\xadtulo.mp3\r\n"
       "#EXTVLCOPT:start-time=3\r\nsub/b c.ogg\r\n/abs/d.wav\r\n",
       ListFormat::kM3u8, {"/lists/Music/t\xc3\xadtulo.mp3", "/lists/here/sub/b c.ogg", "/abs/d.wav"}, 0},
      {"mpv.m3u", "a.mp3\n\n  b.mp3\n# a comment\n", ListFormat::kM3u, {"/lists/here/a.mp3", "/lists/here/b.mp3"}, 0},
      {"latin1.m3u", "caf\xe9.mp3\n/m/\xff.ogg\n", ListFormat::kM3u, {"/lists/here/caf\xe9.mp3", "/m/\xff.ogg"}, 0},
      {"utf16.m3u", "\xFF\xFE#\0E\0X\0T\0M\0\x33\0U\0\n\0/\0\xe9\0.\0m\0p\0\x33\0\n\0"s, ListFormat::kM3u,
       {"/\xc3\xa9.mp3"}, 0},
      {"peer.pls",
       "[playlist]\nNumberOfEntries=3\nFile2=rel/two.ogg\nTitle2=Two\nLength2=20\n"
       "File1=file:///m/one%231.mp3\nTitle1=One\nLength1=10\nFile3=https://x.invalid/s\nVersion=2\n",
       ListFormat::kPls, {"/m/one#1.mp3", "/lists/here/rel/two.ogg"}, 1},
      {"audacious.xspf",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
       "<title>Mine</title>\n<trackList>\n<track>\n<location>file:///m/a%20%26%20b.flac</location>\n"
       "<title>A &amp; B</title>\n<duration>215000</duration>\n</track>\n"
       "<track><location>rel%20dir/c.ogg</location></track>\n"
       "<track><title>no location</title></track>\n"
       "<track>\n<location>\n  file:///m/x&amp;y.mp3\n</location>\n"
       "<extension application=\"http://www.videolan.org/vlc/playlist/0\"><vlc:id>0</vlc:id></extension>\n"
       "</track>\n<track><location>smb://host/share/x.mp3</location></track>\n"
       "</trackList>\n<extension application=\"x\"><vlc:item tid=\"0\"/></extension>\n</playlist>\n",
       ListFormat::kXspf, {"/m/a & b.flac", "/lists/here/rel dir/c.ogg", "/m/x&y.mp3"}, 1},
      // Chosen by content when the extension says nothing (or says otherwise).
      {"list.txt", "#EXTM3U\n/m/a.mp3\n", ListFormat::kM3u, {"/m/a.mp3"}, 0},
      {"list.m3u", "[Playlist]\nfile1=/m/a.mp3\n", ListFormat::kPls, {"/m/a.mp3"}, 0},
      {"list", "<?xml version=\"1.0\"?><playlist><trackList><track><location>/m/a.mp3</location></track></trackList></playlist>",
       ListFormat::kXspf, {"/m/a.mp3"}, 0},
      // A .pla is read as .pla whatever it holds, as before.
      {"odd.pla", "#EXTM3U\n/m/a.mp3\0"s, ListFormat::kPla, {"#EXTM3U\n/m/a.mp3"}, 0},
      {"file.remote.m3u", "file://elsewhere/m/a.mp3\nfile:relative\n", ListFormat::kM3u, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListFormat format = DetectListFormat(c.name, c.bytes);
    EXPECT_EQ(format, c.format);
    // Parsing uses the detected format, so a wrong detection shows up here as wrong paths too.
    const ListEntries entries = ParseList(format, c.bytes, "/lists/here");
    EXPECT_EQ(entries.paths, c.paths);
    EXPECT_EQ(entries.skipped.size(), c.skipped);
  }
}

TEST(ListFormats, SaveChoosesTheFormatByExtension) {
  // Only the extension of the last path component counts, in either case, so "/x.m3u/a" has none.
  // An unknown or absent extension means .pla.
  const std::pair<const char*, ListFormat> cases[] = {
      {"/x/a.m3u", ListFormat::kM3u},   {"/x/a.M3U8", ListFormat::kM3u8}, {"/x/a.pls", ListFormat::kPls},
      {"/x/a.XsPf", ListFormat::kXspf}, {"/x/a.pla", ListFormat::kPla},   {"/x/a", ListFormat::kPla},
      {"/x.m3u/a", ListFormat::kPla},   {"/x/a.mp3", ListFormat::kPla}};
  for (const auto& [name, format] : cases) EXPECT_EQ(FormatOfName(name), format) << name;
  EXPECT_TRUE(IsListName("/x/A.PLA"));
  EXPECT_TRUE(IsListName("/x/a.xspf"));
  // IsListName has no such fallback: "a.mp3" is not a list, although FormatOfName gives kPla for
  // it.
  EXPECT_FALSE(IsListName("/x/a.mp3"));
}

// Each format saved and read back gives the same paths, byte for byte, a name that is not UTF-8
// included; the formats that need UTF-8 are valid UTF-8 all through.
TEST(ListFormats, EachFormatRoundTripsTheList) {
  // Names that are awkward in at least one format: a leading '#' after the folder, a line break, a
  // space at the end, a bare '%', markup characters and a drive letter. The final e of the third
  // name is written \x65 because a plain e would be read as another digit of the hex escape before
  // it.
  const Paths paths = {"/m/a b.mp3",     "/m/caf\xe9.mp3",  "/m/n\xc3\xa9\x65.ogg", "/m/x&y<z>\"q\".mp3", "/m/#1.mp3",
                       "/m/line\nbreak", "/m/trailing ",   "/m/100%.wav",        "D:\\Track02.cda",   "/m/f:\\g.mp3"};
  Playlist list;
  for (const std::string& p : paths) list.AppendItem({p, 61.0});
  const std::pair<const char*, ListFormat> formats[] = {{"l.pla", ListFormat::kPla},
                                                        {"l.m3u", ListFormat::kM3u},
                                                        {"l.m3u8", ListFormat::kM3u8},
                                                        {"l.pls", ListFormat::kPls},
                                                        {"l.xspf", ListFormat::kXspf}};
  for (const auto& [name, format] : formats) {
    SCOPED_TRACE(name);
    const std::string bytes = SerializeList(format, list);
    EXPECT_EQ(DetectListFormat(name, bytes), format);
    // The list holds a name with a lone \xe9 byte, so these two formats cannot copy it as it
    // stands and must write it in a form that reads back to the same byte.
    if (format == ListFormat::kM3u8 || format == ListFormat::kXspf) {
      EXPECT_TRUE(IsValidUtf8(bytes));
    }
    // The folder differs from that of the paths, so a path wrongly taken as relative, such as
    // "D:\Track02.cda", would come back with /elsewhere in front.
    const ListEntries back = ParseList(format, bytes, "/elsewhere");
    EXPECT_EQ(back.paths, paths);
    EXPECT_TRUE(back.skipped.empty());
  }
  EXPECT_EQ(SerializeList(ListFormat::kPla, list), SerializePlaylist(list)) << ".pla stays byte-exact";
  Playlist tagged;
  tagged.AppendItem({"/m/t.flac", 200.0, "Some Band \xe2\x80\x93 Some\nSong"});
  EXPECT_EQ(SerializeList(ListFormat::kM3u8, tagged), "#EXTM3U\n#EXTINF:200,Some Band \xe2\x80\x93 Some Song\n/m/t.flac\n")
      << "the tag title, a line break made a space";
  // Without a tag title the #EXTINF text is the file's name without folder and extension, and
  // plain M3U keeps the \xe9 byte raw.
  EXPECT_TRUE(SerializeList(ListFormat::kM3u, list).starts_with("#EXTM3U\n#EXTINF:61,a b\n/m/a b.mp3\n#EXTINF:61,caf\xe9\n"));
}

TEST(ListFormats, Helpers) {
  // An escape that is malformed or cut short stays as text: both "%zz" and the final "%4" pass
  // through unchanged.
  EXPECT_EQ(PercentDecode("a%20b%zz%4"), "a b%zz%4");
  EXPECT_EQ(PercentDecode("%e9%FF"), "\xe9\xff");
  EXPECT_EQ(FileUrl("/a b/\xe9~.mp3"), "file:///a%20b/%E9~.mp3");
  // The refused sequences are a lead byte with nothing after it (twice), the surrogate U+D800, an
  // overlong form of '/', and a value just past U+10FFFF, the last code point.
  const std::pair<std::string, bool> utf8[] = {{"abc", true},         {"\xc3\xa9", true},   {"\xe9", false},
                                               {"\xc3", false},       {"\xed\xa0\x80", false}, {"\xc0\xaf", false},
                                               {"\xf4\x90\x80\x80", false}, {"\xf0\x9f\x8e\xb5", true}};
  for (const auto& [bytes, valid] : utf8) EXPECT_EQ(IsValidUtf8(bytes), valid) << bytes;
  EXPECT_EQ(PrintableEntry("a\nb\xe9"), "a\\x0ab\\xe9");
  // However long the entry, the printable form stays short enough for one message line.
  EXPECT_LE(PrintableEntry(std::string(1 << 20, 'x')).size(), 210u);
}

// Outside input: huge, long-lined or random lists give what could be read and never crash.
TEST(ListFormats, BadInputGivesWhatCouldBeRead) {
  std::string million;
  for (int i = 0; i < 1000000; ++i) million += "a.mp3\n";
  const std::string megaLine = std::string(1 << 20, 'x') + "\n/m/after.mp3\n";
  std::mt19937 random(20);
  std::string garbage(1 << 16, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  // The location is never closed and 65536 '<' follow, so the path before them must not be taken
  // as an entry.
  const std::string xspfOpen = "<playlist><trackList><track><location>/m/a.mp3" + std::string(1 << 16, '<');
  // The first number is too large for 64 bits and the second is negative; File1 alone is a usable
  // key, hence one path.
  const std::string plsHuge = "[playlist]\nFile99999999999999999999=/m/a.mp3\nFile-1=/m/b\nFile1=/m/c.mp3\n";
  struct Case {
    const char* name;
    // A reference, so the megabyte strings above are not copied into the table.
    const std::string& bytes;
    size_t paths;
  };
  const Case cases[] = {{"million.m3u", million, 1000000}, {"long.m3u", megaLine, 2},   {"long.pls", megaLine, 0},
                        {"long.xspf", megaLine, 0},        {"xspf.xspf", xspfOpen, 0}, {"huge.pls", plsHuge, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListEntries entries = ParseList(DetectListFormat(c.name, c.bytes), c.bytes, "/l");
    EXPECT_EQ(entries.paths.size(), c.paths);
  }
  for (const char* name : {"g.m3u", "g.m3u8", "g.pls", "g.xspf", "g.pla"}) {
    // The same random bytes go through detection under five names, so several parsers get to see
    // them.
    const ListEntries entries = ParseList(DetectListFormat(name, garbage), garbage, "/l");
    for (const std::string& p : entries.paths) {
      if (FormatOfName(name) != ListFormat::kPla) {
        // A path with a zero byte inside would be cut short when passed to the system as a C
        // string.
        EXPECT_EQ(p.find('\0'), std::string::npos) << name;
      }
    }
  }
}

}  // namespace
}  // namespace quimbo

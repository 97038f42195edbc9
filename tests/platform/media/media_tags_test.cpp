// Names from tags: the open that measures a file reads what its tags call it, in every format,
// from the container's tags or its stream's (Ogg keeps them on the stream).
#include <string>
#include <utility>
#include <vector>

#include "engine_rig.h"
#include "platform/media/media_engine.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

TEST(MediaTags, TheMeasuringOpenReadsTitleArtistAndAlbum) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> tags;
    MediaTags read;
  };
  const Case cases[] = {
      {{{"artist", "Ana Tôrres"}, {"title", "Late Rain"}, {"album", "Wet Roads"}},
       {"Late Rain", "Ana T\xC3\xB4rres", "Wet Roads"}},
      {{{"title", "Only a Title"}}, {"Only a Title", "", ""}},
      {{{"artist", "Nobody Named It"}}, {"", "Nobody Named It", ""}},  // passed up; the namer decides
      {{{"album", "Just an Album"}}, {"", "", "Just an Album"}},
      {{}, {}},
      {{{"title", "two\nlines\tand a tab"}, {"album", "a\x01" "b"}}, {"two lines and a tab", "", "a b"}},  // no control bytes
  };
  tm::TempDir dir;
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  engine.SetAutoStart(false);
  for (const tm::AudioFormat format : tm::AllAudioFormats()) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      std::string name = "f";  // appended: GCC 12 at -O2 takes "f" + string for an overlapping copy
      name += std::to_string(i);
      name += tm::Extension(format);
      const std::string path = dir.File(name);
      tm::WriteTaggedAudio(path, tm::Sine(440, 0.3, 0.5, 44100, 2), format, cases[i].tags);
      ASSERT_TRUE(engine.Open(path)) << tm::Name(format);
      const MediaTags read = engine.Tags();
      EXPECT_EQ(read.title, cases[i].read.title) << tm::Name(format) << " case " << i;
      EXPECT_EQ(read.artist, cases[i].read.artist) << tm::Name(format) << " case " << i;
      EXPECT_EQ(read.album, cases[i].read.album) << tm::Name(format) << " case " << i;
    }
  }
  // A later file that has none does not keep the last one's.
  engine.Close();
  EXPECT_EQ(engine.Tags(), MediaTags());
}

TEST(MediaTags, LongTagsAreHeldToTheirBound) {
  tm::TempDir dir;
  const std::string path = dir.File("long.flac");
  tm::WriteTaggedAudio(path, tm::Sine(440, 0.3, 0.5, 44100, 2), tm::AudioFormat::kFlac,
                       {{"title", std::string(5000, 'x')}, {"artist", std::string(900, 'a')}, {"album", std::string(401, 'b')}});
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  engine.SetAutoStart(false);
  ASSERT_TRUE(engine.Open(path));
  EXPECT_EQ(engine.Tags(), (MediaTags{std::string(400, 'x'), std::string(400, 'a'), std::string(400, 'b')}));
}

}  // namespace
}  // namespace quimbo::media::test

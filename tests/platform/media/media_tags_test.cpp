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

TEST(MediaTags, TheMeasuringOpenReadsArtistAndTitle) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> tags;
    std::string title;
  };
  const Case cases[] = {
      {{{"artist", "Ana Tôrres"}, {"title", "Late Rain"}}, "Ana T\xC3\xB4rres \xE2\x80\x93 Late Rain"},
      {{{"title", "Only a Title"}}, "Only a Title"},
      {{{"artist", "Nobody Named It"}}, ""},  // an artist without a title names nothing
      {{}, ""},
      {{{"title", "two\nlines\tand a tab"}}, "two lines and a tab"},  // no control bytes reach the face
  };
  tm::TempDir dir;
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  engine.SetAutoStart(false);
  for (const tm::AudioFormat format : tm::AllAudioFormats()) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const std::string path = dir.File("f" + std::to_string(i) + tm::Extension(format));
      tm::WriteTaggedAudio(path, tm::Sine(440, 0.3, 0.5, 44100, 2), format, cases[i].tags);
      ASSERT_TRUE(engine.Open(path)) << tm::Name(format);
      EXPECT_EQ(engine.Title(), cases[i].title) << tm::Name(format) << " case " << i;
    }
  }
  // A later file that has none does not keep the last one's.
  engine.Close();
  EXPECT_EQ(engine.Title(), "");
}

TEST(MediaTags, ALongTitleIsHeldToItsBound) {
  tm::TempDir dir;
  const std::string path = dir.File("long.flac");
  tm::WriteTaggedAudio(path, tm::Sine(440, 0.3, 0.5, 44100, 2), tm::AudioFormat::kFlac, {{"title", std::string(5000, 'x')}});
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  engine.SetAutoStart(false);
  ASSERT_TRUE(engine.Open(path));
  EXPECT_EQ(engine.Title(), std::string(400, 'x'));
}

}  // namespace
}  // namespace quimbo::media::test

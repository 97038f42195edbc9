// Threading: see engine_probe.h.
#include "playback/engine_probe.h"

#include <memory>

#include "platform/media/engine_loader.h"

namespace quimbo {

FileProbe EngineFileProbe() {
  auto engine = std::make_shared<std::unique_ptr<media::IMediaEngine>>();
  return [engine](const std::string& path) {
    MeasuredFile file;
    if (!*engine) {
      const media::EngineEntry* entry = media::LoadedEngine();
      if (!entry) return file;
      *engine = entry->create([](const media::EngineEvent&) {}, nullptr);  // nothing plays: no events wanted
      (*engine)->SetAutoStart(false);
    }
    media::IMediaEngine& e = **engine;
    if (!e.Open(path)) return file;
    file.duration = e.Duration();
    const media::MediaTags t = e.Tags();
    file.tags = {t.title, t.artist, t.album};
    return file;
  };
}

}  // namespace quimbo

// Threading: see engine_probe.h.
#include "playback/engine_probe.h"

#include <memory>

#include "platform/media/engine_loader.h"
#include "playback/open_target.h"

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
    const OpenTarget target = OpenTargetOf(path);  // a cue sheet's track: its range, its names
    if (!e.Open(target.file, target.range)) return file;
    file.duration = e.Duration();
    const media::MediaTags t = target.tags ? *target.tags : e.Tags();
    file.tags = {t.title, t.artist, t.album};
    return file;
  };
}

}  // namespace quimbo

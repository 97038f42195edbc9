// The words printed on the face and in the status labels, per interface language. The atlas of a
// language bundle is the built-in look drawn with that language's words.
#pragma once

#include <QString>
#include <array>

namespace atlasgen {

struct Labels {
  QString code;  // "en", "de"
  // Printed legends on the face.
  QString minutes, seconds, voiceRow, keyRow, environmentRow, volumeScale, keyScale, recorder, tagline;
  // Under the keys.
  QString repeat, mute, voice, environment, play, pause, stop, previous, backward, forward, next;
  // Status labels (sprites).
  QString repeatOne, repeatAll, shuffle, muted, voiceOn, voiceOff;
  std::array<QString, 4> environments;  // normal, hall, pub, stadium
};

const Labels& EnglishLabels();
const Labels* FindLabels(const QString& code);  // nullptr for a language we have no words for

}  // namespace atlasgen

/*
 * Holds the words painted on the artwork, one constant table per language, and finds a table by
 * its code. Each is built on first use and lives until the program ends, so pointers to it stay
 * valid.
 */
#include "labels.h"

namespace atlasgen {

const Labels& EnglishLabels() {
  static const Labels l{
      "en",  "MIN",  "SEC",   "VOICE", "KEY",  "ENV", "VOL",  "KEY",  "RECORDER", "SOUND STATION",
      "REP", "MUTE", "VOICE", "ENV",   "PLAY", "PAUSE", "STOP", "PREV", "REW",    "FWD", "NEXT",
      "1",   "ALL",  "SHUF",  "MUTE",  "ON",   "OFF", {"Normal", "Hall", "Pub", "Stadium"},
  };
  return l;
}

namespace {
const Labels& GermanLabels() {
  // Values fill the fields by position and must keep the order of the English table.
  static const Labels l{
      "de",  "MIN",   "SEK",    "STIMME", "TON",   "RAUM",  "LAUT",  "TON",  "AUFNAHME", "KLANGSTATION",
      "WDH", "STUMM", "STIMME", "RAUM",   "START", "PAUSE", "STOPP", "ZUR",  "RÜCK",     "VOR",  "WEIT",
      "1",   "ALLE",  "ZUF",    "STUMM",  "EIN",   "AUS", {"Normal", "Halle", "Kneipe", "Stadion"},
  };
  return l;
}
}  // namespace

// The match is exact and case-sensitive: "DE" gives null, which callers must check.
const Labels* FindLabels(const QString& code) {
  if (code == QLatin1String("en")) return &EnglishLabels();
  if (code == QLatin1String("de")) return &GermanLabels();
  return nullptr;
}

}  // namespace atlasgen

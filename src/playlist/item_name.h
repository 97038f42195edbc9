// The name the face shows for an item, as text: the tag title decoded as UTF-8 (what is not
// valid shows as replacement characters, never as raw bytes), else the file name decoded as the
// file system's names are.
//
// Threading: no shared state.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "playlist/playlist.h"

namespace quimbo {

inline QString ItemName(const PlayItem& item) {
  if (!item.title.empty()) return QString::fromUtf8(item.title.data(), static_cast<qsizetype>(item.title.size()));
  return QFile::decodeName(QByteArray::fromStdString(DisplayName(item.path)));
}

}  // namespace quimbo

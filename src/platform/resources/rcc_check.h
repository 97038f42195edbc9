// A language bundle is data from anywhere: before Qt registers a resource file, every offset and
// size in it is held to the file's own bytes. Qt's resource reader trusts them (an entry whose
// size runs past the end is read past the end of the buffer).
//
// Threading: no shared state.
#pragma once

#include <QByteArray>
#include <QString>

namespace quimbo {

// What is wrong with `rcc` as a resource file (Qt's binary format, versions 1 to 3), or an empty
// text: the header's three regions, every node reached from the root (names, children, data)
// inside the file, no directory cycles, at most maxNodes nodes, and no entry larger than
// maxEntryBytes, compressed or not.
QString CheckResourceFile(const QByteArray& rcc, int maxNodes, qint64 maxEntryBytes);

}  // namespace quimbo

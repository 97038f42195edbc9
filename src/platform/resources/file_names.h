// File names are bytes; Qt's QString names are UTF-16 and Qt leaves out (or mangles) a name that
// is not valid UTF-8. These two carry any name through a QString unchanged: valid UTF-8 decodes
// as usual, and each byte of an invalid sequence becomes a lone surrogate U+DC80..U+DCFF, which
// NameBytes turns back into that byte. Use them for names that are stored and opened again (the
// skin file); for display, QString::fromUtf8 of the bytes is the readable form.
//
// Threading: no shared state.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace quimbo {

QString NameFromBytes(std::string_view bytes);
std::string NameBytes(const QString& name);

}  // namespace quimbo

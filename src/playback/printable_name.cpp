/*
 * Copies byte by byte through an unsigned char, so bytes from 0x80 up pass unchanged; a newline
 * becomes \x0A.
 */
#include "playback/printable_name.h"

#include <cstdio>

namespace quimbo {

std::string PrintableName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace quimbo

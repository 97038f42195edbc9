// A name as one stderr line may show it: names are bytes, and a control byte in one could
// otherwise break the line or drive the terminal.
#pragma once

#include <string>

namespace quimbo {

// Bytes below 0x20 and 0x7F as \xNN, every other byte as it is.
std::string PrintableName(const std::string& name);

}  // namespace quimbo

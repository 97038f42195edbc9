// One section of the settings file as the program's objects see it. Each owner of a setting
// reads its own keys at start-up and writes them at the closing save, so what a key means and
// which values it may take are said in one place, beside the state it sets. Plain C++.
#pragma once

#include <cstdint>
#include <string>

namespace quimbo {

class SettingsSection {
 public:
  virtual ~SettingsSection() = default;
  // The value's leading decimal number; `fallback` when the key is missing or holds none.
  virtual int32_t ReadInt(const char* key, int32_t fallback) const = 0;
  // The value as bytes; empty when the key is missing.
  virtual std::string ReadString(const char* key) const = 0;
  // The key is in the section, with any value.
  virtual bool HasKey(const char* key) const = 0;
  // Writes in call order; a failed write is reported once by the section's keeper.
  virtual void WriteInt(const char* key, int32_t value) = 0;
  virtual void WriteString(const char* key, const std::string& value) = 0;
};

}  // namespace quimbo

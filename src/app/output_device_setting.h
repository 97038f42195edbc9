// The Output_Device key: the card's playback device by name that the face's menu chose (empty:
// the default device). A file that never had the key, with no device chosen, is left without it.
#pragma once

#include <string>

#include "platform/profile/settings_section.h"

namespace quimbo {

constexpr const char* kOutputDeviceKey = "Output_Device";

inline std::string ReadOutputDevice(const SettingsSection& settings) { return settings.ReadString(kOutputDeviceKey); }

inline void WriteOutputDevice(SettingsSection& settings, const std::string& name) {
  if (settings.HasKey(kOutputDeviceKey) || !name.empty()) settings.WriteString(kOutputDeviceKey, name);
}

}  // namespace quimbo

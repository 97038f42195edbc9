// What a file's tags call it, each field as the file has it (bytes, not checked as UTF-8);
// empty where the tag is missing. Composing a shown name from them is the caller's business.
//
// Threading: a plain value.
#pragma once

#include <string>

namespace quimbo::media {

struct MediaTags {
  std::string title;
  std::string artist;
  std::string album;

  bool operator==(const MediaTags&) const = default;
};

}  // namespace quimbo::media

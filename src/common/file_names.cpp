#include "common/file_names.h"

#include <algorithm>

std::size_t find_last_part(std::string_view name, CharacterSize character_size) {
  std::size_t last_part = 0;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t size = std::max<std::size_t>(character_size(name, at), 1);
    if (size == 1 && (name[at] == '\\' || name[at] == '/' || name[at] == ':')) last_part = at + 1;
    at += size;
  }
  return last_part;
}

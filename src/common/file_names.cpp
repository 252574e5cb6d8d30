/*
 * Finds where a name's last part begins, and joins the names find_other_letter_case gives, one
 * call after another, into one list.
 */
#include "common/file_names.h"

#include <algorithm>
#include <cstdio>

#include "common/host.h"

std::size_t find_last_part(std::string_view name, CharacterSize character_size) {
  std::size_t last_part = 0;
  for (std::size_t at = 0; at < name.size();) {
    // A size of 0 still advances one byte, so the walk always ends.
    const std::size_t size = std::max<std::size_t>(character_size(name, at), 1);
    // Only a one-byte character counts, so a double-byte character's trailing '\' is passed over.
    if (size == 1 && (name[at] == '\\' || name[at] == '/' || name[at] == ':')) last_part = at + 1;
    at += size;
  }
  return last_part;
}

const char* list_other_letter_cases(const char* path) {
  static char list[2 * NAME_BUFFER_SIZE];
  char names[2][NAME_BUFFER_SIZE];  // the name to write and the one after it
  std::size_t used = 0;
  list[0] = '\0';
  bool more = find_other_letter_case(path, "", names[0]);
  for (int i = 0; more; ++i) {
    const char* const name = names[i % 2];
    // Looking one name ahead tells whether this name is the last, which takes " and ".
    more = find_other_letter_case(path, name, names[(i + 1) % 2]);
    const char* const separator = i == 0 ? "" : more ? ", " : " and ";
    const int size = std::snprintf(list + used, sizeof list - used, "%s%s", separator, name);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof list - used) {
      list[used] = '\0';  // the names that fit whole
      break;
    }
    used += static_cast<std::size_t>(size);
  }
  return list;
}

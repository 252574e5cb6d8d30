// Fuzzes the command line: the input, split at each NUL byte, is the argument vector after
// the program name. Every run must either end with status 1 or leave settings that the
// rest of the program can rely on: terminated names of at most 79 characters, a base name
// without an extension, three file names with one, a step of at least 1, and each file's
// name marked as given exactly when the last option of its letter (-a, -t, -o) had a value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_support.h"
#include "run_ended.h"

namespace {

constexpr std::size_t MAX_ARGUMENTS = 64;

/// The final path component of a terminated name, or null when `name` holds no terminator.
const char* final_component(const char (&name)[NAME_BUFFER_SIZE]) {
  if (std::memchr(name, '\0', sizeof name) == nullptr) return nullptr;
  const char* component = name;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') component = p + 1;
  return component;
}

void check_file_name(const char (&name)[NAME_BUFFER_SIZE]) {
  const char* component = final_component(name);
  if (component == nullptr) finding("a file name without its terminator");
  if (std::strchr(component, '.') == nullptr) finding("a file name without an extension");
  if (std::strlen(name) > NAME_LIMIT) finding("a file name longer than 79 characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  silence_standard_output();
  std::vector<std::string> args{"kelvor"};
  if (size > 0) args.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0)
      args.back().push_back(static_cast<char>(data[i]));
    else if (args.size() < MAX_ARGUMENTS)
      args.emplace_back();
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const int first_free = lowest_free_descriptor();
  RunSettings settings;
  try {
    settings = parse_command_line(static_cast<int>(args.size()), argv.data());
  } catch (const RunEnded&) {
    if (lowest_free_descriptor() != first_free) finding("a failure left a file open");
    return 0;
  }
  const char* base = final_component(settings.base_name);
  if (base == nullptr) finding("a base name without its terminator");
  if (settings.base_name[0] == '\0') finding("an empty base name accepted");
  if (*base == '\0') finding("a base name whose last part is empty accepted");
  if (std::strchr(base, '.') != nullptr) finding("a base name that kept its extension");
  if (std::strlen(settings.base_name) > NAME_LIMIT)
    finding("a base name longer than 79 characters");
  check_file_name(settings.animation_path);
  check_file_name(settings.template_path);
  check_file_name(settings.output_path);
  if (settings.frame_step < 1) finding("a frame step below 1");
  // A name is taken as given exactly when the last option of its letter had a value.
  const struct {
    char letter;
    bool named;
  } names[] = {{'a', settings.animation_named}, {'t', settings.template_named},
               {'o', settings.output_named}};
  for (const auto& n : names) {
    bool named = false;
    for (std::size_t i = 1; i < args.size(); ++i)
      if ((args[i][0] == '-' || args[i][0] == '/') && (args[i][1] | 0x20) == n.letter)
        named = args[i].size() > 2;
    if (n.named != named) finding("a file's name taken as given, or not, wrongly");
  }
  return 0;
}

// What the fuzz targets share: quiet standard output, scratch files, and the checks that
// hold after every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Sends standard output to the null device, once: the program's messages are not wanted.
void silence_standard_output();

/// A file path private to this process, "<scratch folder>/kelvor-fuzz-<pid>-<name>",
/// removed when the process exits normally. Call once per name.
std::string scratch_path(const char* name);

/// Writes `bytes` to `path`, replacing it; traps when that fails.
void write_scratch_file(const std::string& path, const std::uint8_t* bytes, std::size_t size);

/// The whole of `path`; traps when it cannot be read.
std::string read_scratch_file(const std::string& path);

/// The lowest free file descriptor: the same before and after an input unless a file
/// was left open.
int lowest_free_descriptor();

/// Stops the fuzzer with `what` on standard error: a finding.
[[noreturn]] void finding(const char* what);

// Sizes that differ by host, for POSIX hosts and Windows, where memory is plenty: the build
// puts this folder, or another host's, on the include path (see CMakeLists.txt), so the
// stages name one set of constants and never test which host they run on.
#pragma once

#include <cstddef>

/// Bytes a character of a file name may take: names are bytes on POSIX hosts and UTF-8 on
/// Windows, where a character takes up to 4.
constexpr std::size_t NAME_CHARACTER_BYTES = 4;

/// Bytes a reader or writer of DOS text holds between two transfers to or from its file.
constexpr std::size_t TEXT_BUFFER_SIZE = std::size_t{64} * 1024;

/// Bytes the line search reads at a time: few enough that they are still in the
/// processor's first-level cache (32 KiB or more) when it looks through them again.
constexpr std::size_t LINE_SEARCH_READ = std::size_t{16} * 1024;

/// Bytes of a template copy made in advance, and frame numbers it may hold.
constexpr std::size_t TEMPLATE_COPY_SIZE = std::size_t{4} * 1024 * 1024;
constexpr std::size_t TEMPLATE_COPY_FRAMES = std::size_t{256} * 1024;

/// Bytes of the copies that go to the batch file in one write: as many as the writer's
/// buffer holds, which it passes straight to the file. More would touch memory for nothing.
constexpr std::size_t COPIES_WRITTEN_AT_ONCE = TEXT_BUFFER_SIZE;

/// Bytes of a path that an output file holds, terminator included: a name of 79
/// characters with its links followed can grow to the longest path the host takes
/// (PATH_MAX, 4096 on Linux), and the temporary name beside it adds a suffix.
constexpr std::size_t OUTPUT_PATH_SIZE = 4096 + 64;

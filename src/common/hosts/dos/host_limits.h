// Sizes for DOS, where code, data and stack share one 64 KiB segment (see com.ld): the
// same code paths as on the other hosts, with buffers that fit beside each other.
#pragma once

#include <cstddef>

/// Bytes a character of a file name may take: names are bytes in the code page.
constexpr std::size_t NAME_CHARACTER_BYTES = 1;

/// Bytes a reader or writer of DOS text holds between two transfers to or from its file.
constexpr std::size_t TEXT_BUFFER_SIZE = std::size_t{8} * 1024;

/// Bytes the line search reads at a time.
constexpr std::size_t LINE_SEARCH_READ = std::size_t{4} * 1024;

/// Bytes of a template copy made in advance, and frame numbers it may hold.
constexpr std::size_t TEMPLATE_COPY_SIZE = std::size_t{12} * 1024;
constexpr std::size_t TEMPLATE_COPY_FRAMES = 1024;

/// Bytes of a path that an output file holds, terminator included: a name of 79
/// characters, or the temporary name made beside it in its folder.
constexpr std::size_t OUTPUT_PATH_SIZE = 80 + 16;

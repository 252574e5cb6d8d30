// Sizes for DOS, where code, data and stack share one 64 KiB segment (see com.ld): the
// same code paths as on the other hosts, with buffers that fit beside each other. DOS reads
// cheaply but each write costs much (in DOSBox about as much as moving 30 KiB), so the
// batch file goes out in large writes: the template's copies are made in advance, as many
// as fit TEMPLATE_COPY_SIZE, and written straight from there, while the reader and the
// writer of DOS text keep small buffers.
#pragma once

#include <cstddef>

/// Bytes a character of a file name may take: names are bytes in the code page.
constexpr std::size_t NAME_CHARACTER_BYTES = 1;

/// Bytes a reader or writer of DOS text holds between two transfers to or from its file.
constexpr std::size_t TEXT_BUFFER_SIZE = std::size_t{4} * 1024;

/// Bytes the line search reads at a time: what the buffer holds beside the longest piece
/// of a line carried from the read before.
constexpr std::size_t LINE_SEARCH_READ = TEXT_BUFFER_SIZE - 256;

/// Bytes of the template's copies made in advance, and frame numbers they may hold.
constexpr std::size_t TEMPLATE_COPY_SIZE = std::size_t{20} * 1024;
constexpr std::size_t TEMPLATE_COPY_FRAMES = 1024;

/// Bytes of the copies that go to the batch file in one write: all the copies made in
/// advance hold, since each call on the way to DOS costs the emulated processor much.
constexpr std::size_t COPIES_WRITTEN_AT_ONCE = TEMPLATE_COPY_SIZE;

/// Bytes of a path that an output file holds, terminator included: a name of 79
/// characters, or the temporary name made beside it in its folder.
constexpr std::size_t OUTPUT_PATH_SIZE = 80 + 16;

// What lies between the program and DOS: the DOS calls (int 21h), and the few C library
// functions the program uses, written for it (c_library.cpp) and started by start.cpp.
// The program is a tiny-model .COM: code, data and stack in one 64 KiB segment, so a
// pointer's low 16 bits are its offset in every segment register. Only host_dos.cpp and
// the files of this folder call DOS.
#pragma once

#include <stddef.h>
#include <stdint.h>

/// The registers a DOS call takes and gives back.
struct DosRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
};

/// Calls DOS (int 21h) with `r` and leaves in `r` what DOS gives back. False when DOS sets
/// the carry flag: AX then holds DOS's code for why, which dos_error also keeps.
bool call_dos(DosRegisters& r);

/// DOS's code for why the last DOS call that failed did; 0 when none has.
extern uint16_t dos_error;

/// DOS's codes that the program gives or tells apart itself.
constexpr uint16_t DOS_FILE_NOT_FOUND = 2;
constexpr uint16_t DOS_ACCESS_DENIED = 5;
constexpr uint16_t DOS_INVALID_HANDLE = 6;
constexpr uint16_t DOS_WRITE_FAULT = 0x1D;
constexpr uint16_t DOS_READ_FAULT = 0x1E;
constexpr uint16_t DOS_GENERAL_FAILURE = 0x1F;
constexpr uint16_t DOS_DISK_FULL = 0x27;
constexpr uint16_t DOS_FILE_EXISTS = 0x50;

/// The offset of `p` in the program's segment, as DOS takes it in DX, SI or DI.
inline uint16_t offset_of(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

/// Opens `path` with DOS's open `mode` (0 reading, 1 writing): its handle, or -1 (dos_error
/// says why).
long dos_open(const char* path, uint8_t mode);

/// Creates `path`, or empties the file it names: its handle, or -1 (dos_error says why).
long dos_create(const char* path);

/// Reads up to `size` bytes of the file open as `handle` into `bytes`. Returns the count
/// read, 0 at the end, or -1 on failure (dos_error says why).
long dos_read(uint16_t handle, void* bytes, uint16_t size);

/// Writes `size` bytes to `handle`. Returns the count written, which is short when the
/// disk is full, or -1 on failure (dos_error says why).
long dos_write(uint16_t handle, const void* bytes, uint16_t size);

/// Closes `handle`. False when DOS refuses.
bool dos_close(uint16_t handle);

/// The byte at `segment`:`offset`, outside the program's segment.
uint8_t peek_far(uint16_t segment, uint16_t offset);

/// Makes the program's own routine at `handler` the handler of interrupt `number`. DOS
/// gives the vectors of 22h to 24h back when the program ends.
void set_interrupt_vector(uint8_t number, void (*handler)());

extern "C" {
/// What Ctrl-C or Ctrl-Break does (interrupt 23h, at the next DOS call): it ends the run
/// with status 1, or, if it returns, the run goes on.
extern void (*dos_break_action)();

struct _IO_FILE;

/// A stream over the DOS file open as `handle`, for fread and fclose; null when all are in
/// use (a few: the program has at most one file open for reading at a time).
_IO_FILE* dos_stream(uint16_t handle);

/// The DOS handle of `stream`.
uint16_t dos_stream_handle(const _IO_FILE* stream);
}

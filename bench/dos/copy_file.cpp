// The floor of the DOS timings: COPYFILE IN OUT copies the bytes of IN into a new OUT, 32 KiB
// at a time through DOS, and does nothing else; kelvor.com writes as many bytes as this
// copies, and reads its animation besides. Built with the program's own DOS layer.

#include "common/hosts/dos/dos.h"

namespace {
char buffer[32 * 1024];
}

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  const long in = dos_open(argv[1], 0);
  const long out = dos_create(argv[2]);
  if (in < 0 || out < 0) return 1;
  for (long read; (read = dos_read(static_cast<uint16_t>(in), buffer, sizeof buffer)) > 0;)
    if (dos_write(static_cast<uint16_t>(out), buffer, static_cast<uint16_t>(read)) != read)
      return 1;
  return dos_close(static_cast<uint16_t>(in)) && dos_close(static_cast<uint16_t>(out)) ? 0 : 1;
}

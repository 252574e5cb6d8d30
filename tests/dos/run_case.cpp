// RUNCASE.COM, the tests' runner inside DOSBox, where the shell can redirect standard output
// but not standard error, and gives a program's status only to IF ERRORLEVEL:
//   RUNCASE [/Cn] PREFIX PROGRAM ARGUMENTS...
// runs PROGRAM with ARGUMENTS, exactly as typed, with standard output in PREFIX.OUT and
// standard error in PREFIX.ERR, and writes its exit status in PREFIX.RC as a decimal
// number. Ends with status 0 when the program ran, 1 when it could not be run.
// With /Cn, Ctrl-C is pressed at the program's n-th write to a file (a handle above 4), as
// DOS would act on it there: the program's Ctrl-C handler (interrupt 23h) runs before the
// write, which goes on if the handler returns. DOSBox itself never calls that handler.

#include "common/hosts/dos/dos.h"

namespace {

constexpr uintptr_t TAIL_LENGTH = 0x80;

/// The rest of the command tail after its first two words (the prefix and the program),
/// as DOS's EXEC takes it: its length, its bytes, a CR.
unsigned char child_tail[128];

/// What EXEC takes: the environment (0: a copy of this program's), the command tail and
/// the two file control blocks, as far pointers.
struct [[gnu::packed]] ExecBlock {
  uint16_t environment;
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

unsigned char empty_fcb[16];

// The hook on DOS's calls (interrupt 21h) that presses Ctrl-C: it counts down the writes to
// files and, at the one that brings the count to 0, calls interrupt 23h, then DOS.
extern "C" uint16_t writes_before_break;
extern "C" uint16_t dos_vector[2];  // DOS's own handler: offset, segment
extern "C" void break_at_write();
asm(R"(
  .text
break_at_write:
  cmpb $0x40, %ah
  jne 1f
  cmpw $5, %bx
  jb 1f
  cmpw $0, %cs:writes_before_break
  je 1f
  decw %cs:writes_before_break
  jnz 1f
  int $0x23
1:
  ljmpw *%cs:dos_vector
  .data
  .globl writes_before_break, dos_vector
writes_before_break: .word 0
dos_vector: .word 0, 0
  .text
)");

/// Sets interrupt 21h to `handler`, or back to DOS's own with null.
void hook_dos(void (*handler)()) {
  DosRegisters r;
  if (handler != nullptr) {
    uint16_t segment;
    r.ax = 0x3521;
    asm volatile("int $0x21\n\tmovw %%es, %0\n\tpushw %%ds\n\tpopw %%es"
                 : "=r"(segment), "+a"(r.ax), "=b"(r.bx)
                 :
                 : "memory");
    dos_vector[0] = r.bx;
    dos_vector[1] = segment;
    set_interrupt_vector(0x21, handler);
    return;
  }
  uint16_t function = 0x2521;
  uint16_t offset = dos_vector[0];
  asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(function), "+d"(offset)
               : "r"(dos_vector[1])
               : "memory");
}

/// Makes `handle` refer to the file that `file` refers to (force duplicate).
bool redirect(uint16_t handle, long file) {
  DosRegisters r;
  r.ax = 0x4600;
  r.bx = static_cast<uint16_t>(file);
  r.cx = handle;
  return file >= 0 && call_dos(r) && dos_close(static_cast<uint16_t>(file));
}

uint16_t program_segment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

/// Runs `program` with `block` (EXEC). DOS keeps none of this program's registers over the
/// call, so the stack and the segments are set again from CS, which it keeps.
bool run(const char* program, ExecBlock& block) {
  bool failed;
  uint16_t function = 0x4B00;
  uint16_t name = offset_of(program);
  uint16_t parameters = offset_of(&block);
  asm volatile(
      "pushl %%ebp\n\t"
      "movw %%sp, %%cs:saved_stack\n\t"
      "int $0x21\n\t"
      "movw %%cs, %%bx\n\t"
      "movw %%bx, %%ss\n\t"
      "movw %%cs:saved_stack, %%sp\n\t"
      "movzwl %%sp, %%esp\n\t"
      "movw %%bx, %%ds\n\t"
      "movw %%bx, %%es\n\t"
      "popl %%ebp\n\t"
      "setc %0\n\t"
      "jmp 1f\n"
      "saved_stack: .word 0\n"
      "1:"
      : "=qm"(failed), "+a"(function), "+d"(name), "+b"(parameters)
      :
      : "cx", "si", "di", "memory", "cc");
  return !failed;
}

/// `value` in decimal, terminated, into `out`.
void append_number(char* out, unsigned value) {
  char digits[6];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
}

}  // namespace

int main(int argc, char* argv[]) {
  // "/Cn": Ctrl-C at the n-th write to a file.
  int words = 2;
  if (argc > 1 && argv[1][0] == '/' && argv[1][1] == 'C') {
    for (const char* digit = argv[1] + 2; *digit >= '0' && *digit <= '9'; ++digit)
      writes_before_break = static_cast<uint16_t>(writes_before_break * 10 + (*digit - '0'));
    ++argv;
    --argc;
    ++words;
  }
  if (argc < 3) return 1;
  // The child's tail: what follows this one's words before it, as it stands.
  const volatile unsigned char* const tail = reinterpret_cast<volatile unsigned char*>(TAIL_LENGTH);
  unsigned at = 1;
  for (int word = 0; word < words; ++word) {
    while (at <= tail[0] && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    while (at <= tail[0] && tail[at] != ' ' && tail[at] != '\t' && tail[at] != '\r') ++at;
  }
  unsigned length = 0;
  for (; at <= tail[0] && tail[at] != '\r' && length + 2 < sizeof child_tail; ++at)
    child_tail[1 + length++] = tail[at];
  child_tail[0] = static_cast<unsigned char>(length);
  child_tail[1 + length] = '\r';

  char name[80];
  unsigned prefix = 0;
  for (; argv[1][prefix] != '\0' && prefix < sizeof name - 5; ++prefix)
    name[prefix] = argv[1][prefix];
  const auto capture = [&](const char* extension) {
    for (unsigned i = 0; i == 0 || extension[i - 1] != '\0'; ++i) name[prefix + i] = extension[i];
    return dos_create(name);
  };
  if (!redirect(1, capture(".OUT")) || !redirect(2, capture(".ERR"))) return 1;

  // This program holds all the memory DOS gave it; it keeps its own 64 KiB segment.
  DosRegisters shrink;
  shrink.ax = 0x4A00;
  shrink.bx = 0x1000;
  asm volatile("movw %%cs, %%ax\n\tmovw %%ax, %%es" : : : "ax");
  if (!call_dos(shrink)) return 1;

  const uint16_t segment = program_segment();
  ExecBlock block = {0,       offset_of(child_tail), segment, offset_of(empty_fcb),
                     segment, offset_of(empty_fcb),  segment};
  if (writes_before_break > 0) hook_dos(break_at_write);
  const bool ran = run(argv[2], block);
  if (writes_before_break > 0 || dos_vector[1] != 0) hook_dos(nullptr);
  if (!ran) return 1;
  DosRegisters status;
  status.ax = 0x4D00;
  call_dos(status);

  char text[8];
  append_number(text, status.ax & 0xFF);
  const long file = capture(".RC");
  uint16_t size = 0;
  while (text[size] != '\0') ++size;
  return file >= 0 && dos_write(static_cast<uint16_t>(file), text, size) == size &&
                 dos_close(static_cast<uint16_t>(file))
             ? 0
             : 1;
}

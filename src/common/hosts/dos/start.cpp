// How the program starts on DOS: DOS loads a .COM at offset 100h of a segment of its own,
// with CS = DS = ES = SS, gives it all the memory there is, and jumps there. The start-up
// code checks that the segment is whole, sets the stack at its top, gives back the memory
// after the segment (the streams' buffers take theirs from DOS), clears the zero-filled
// data, catches Ctrl-C and critical errors, splits the command tail into arguments and
// calls main; main's value is the exit status.

#include "dos.h"

extern "C" {

[[noreturn]] void exit(int status);  // c_library.cpp

/// What Ctrl-C or Ctrl-Break does: ends the run with status 1 until the host says more.
void (*dos_break_action)() = [] { exit(1); };

/// The arguments for main, from the command tail.
int dos_argc = 0;
char** dos_argv = nullptr;

/// Splits the command tail (in the PSP at 80h: its length, then its bytes and a CR) as DOS
/// C programs split it: spaces and tabs between arguments, double quotes around spaces,
/// and the quotes themselves left out. The program's own name is not in the tail.
void dos_split_command_tail() {
  constexpr uintptr_t TAIL_LENGTH = 0x80;
  constexpr size_t TAIL_SIZE = 127;
  static char text[TAIL_SIZE + 1];
  // The program's name, then an argument for every two bytes of the tail at most (127
  // bytes: 64), then a null.
  static char* args[1 + (TAIL_SIZE + 1) / 2 + 1] = {text};
  const volatile unsigned char* const tail = reinterpret_cast<volatile unsigned char*>(TAIL_LENGTH);
  const size_t length = tail[0] < TAIL_SIZE ? tail[0] : TAIL_SIZE;

  size_t used = 0;
  int count = 1;
  bool quoted = false;
  bool in_argument = false;
  for (size_t i = 1; i <= length && tail[i] != '\r'; ++i) {
    const char c = static_cast<char>(tail[i]);
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_argument) text[used++] = '\0';
      in_argument = false;
      continue;
    } else {
      text[used++] = c;
    }
    if (!in_argument) args[count++] = text + used - (c == '"' ? 0 : 1);
    in_argument = true;
  }
  text[used] = '\0';
  args[count] = nullptr;
  dos_argc = count;
  dos_argv = args;
}

}  // extern "C"

// The entry, at 100h (com.ld puts this section first). The upper halves of the 32-bit
// registers are not promised to be zero, and 32-bit addressing uses them. Interrupt 24h,
// a critical error (a drive not ready, a full or write-protected disk), answers "fail", so
// that the DOS call fails with its code rather than asking the user "Abort, Retry, Fail?".
// Ctrl-C comes at a DOS call, whose DS may be a stream buffer's segment: the handler runs
// with the program's own, and gives the call its own back if the run goes on.
asm(R"(
  .section .text.start, "ax"
  .globl _start
_start:
  cld
  movw 2, %ax
  movw %cs, %bx
  subw %bx, %ax
  cmpw $0x1000, %ax
  jb no_whole_segment
  movl $0xFFFE, %esp
  xorl %ebp, %ebp
  movw $0x1000, %bx
  movb $0x4A, %ah
  int $0x21
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  movw $0x2523, %ax
  movw $on_break, %dx
  int $0x21
  movw $0x2524, %ax
  movw $on_critical_error, %dx
  int $0x21
  calll dos_split_command_tail
  pushl dos_argv
  pushl dos_argc
  calll main
  pushl %eax
  calll exit

no_whole_segment:
  movb $0x09, %ah
  movw $no_memory_message, %dx
  int $0x21
  movw $0x4C01, %ax
  int $0x21
no_memory_message:
  .ascii "Not enough memory for kelvor\r\n$"

on_break:
  pushw %ds
  pushw %es
  pushw %cs
  popw %ds
  pushw %cs
  popw %es
  movzwl %sp, %esp
  calll *dos_break_action
  popw %es
  popw %ds
  iretw

on_critical_error:
  movb $3, %al
  iretw
)");

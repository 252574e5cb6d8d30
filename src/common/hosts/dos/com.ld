/* A tiny-model .COM: the file is the program's bytes from offset 100h of its segment, the
   start-up code first. The zero-filled data follows the file's end in memory, and the stack
   grows down from the segment's top to meet it: both checks fail the link, not a run. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

/* The file's most. The stack's, STACK_SIZE, comes from the build, which checks it against
   the deepest chain of calls (see CMakeLists.txt). */
COM_FILE_LIMIT = 32K;

SECTIONS
{
  . = 0x100;
  .text : {
    *(.text.start)
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
  }
  __file_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.init_array*) *(.ctors*) }
}

ASSERT(__file_end - 0x100 <= COM_FILE_LIMIT, "kelvor.com is larger than 32 KiB")
ASSERT(__bss_end + STACK_SIZE <= 0xFFFE, "the data and the stack do not fit in one 64 KiB segment")

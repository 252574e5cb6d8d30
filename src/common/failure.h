// How a run ends when it cannot go on: a message on standard output and a status.
// Every failure ends the process where it is met; nothing is passed back to a caller.
#pragma once

/// Prints "\n<message>\n" to standard output and ends the process with `status`.
[[noreturn]] void fail_with_message(const char* message, int status);

/// Ends the process with `status`, for failures whose caller printed its own text.
/// Standard output is flushed on the way out.
[[noreturn]] void end_process(int status);

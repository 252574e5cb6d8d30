// The program runner on Windows: one Unicode command line, quoted so that the started
// program splits it back into exactly `args` (UTF-8 here), and files as its standard handles.
#include "run_program.h"

#include <windows.h>

#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

#include "test_files.h"

namespace {

/// `arg` quoted for the command line: backslashes count only before a quote, so those are
/// doubled there and every quote is escaped.
std::string quote_argument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

/// `text` (UTF-8) as UTF-16, appended to `wide`.
void append_wide(std::wstring& wide, std::string_view text) {
  if (text.empty()) return;
  const std::size_t at = wide.size();
  wide.resize(at + text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        wide.data() + at, static_cast<int>(text.size()));
  wide.resize(at + static_cast<std::size_t>(units));
}

/// `text` (UTF-8) as UTF-16, with one addition: the three bytes a surrogate would take
/// (ED A0 80 to ED BF BF), which UTF-8 does not allow, give that surrogate alone.
std::wstring widen(const std::string& text) {
  std::wstring wide;
  std::size_t from = 0;
  for (std::size_t at = 0; at + 2 < text.size(); ++at) {
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if (text[at] != '\xED' || second < 0xA0 || second > 0xBF || (third & 0xC0) != 0x80) continue;
    append_wide(wide, std::string_view(text).substr(from, at - from));
    wide += static_cast<wchar_t>(0xD000 | (second & 0x3F) << 6 | (third & 0x3F));
    from = at + 3;
    at += 2;
  }
  append_wide(wide, std::string_view(text).substr(from));
  return wide;
}

/// A file handle that the started program inherits.
HANDLE open_inherited(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Outcome run_program(const std::string& program, const std::string& dir,
                    const std::vector<std::string>& args) {
  const TempDir capture;
  const std::string output_path = capture.file("stdout");
  const std::string errors_path = capture.file("stderr");
  const std::u8string absolute = std::filesystem::absolute(program).u8string();
  const std::string application(absolute.begin(), absolute.end());
  std::string command_line = quote_argument(application);
  for (const auto& a : args) command_line.append(" ").append(quote_argument(a));
  std::wstring wide_command_line = widen(command_line);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = open_inherited("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = open_inherited(output_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = open_inherited(errors_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  // Under load, wine now and then fails to start a process with ERROR_INTERNAL_ERROR, and
  // starts it when asked again; any other failure, or that one three times, is the test's.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    started = CreateProcessW(widen(application).c_str(), wide_command_line.data(), nullptr,
                             nullptr, TRUE, 0, nullptr, widen(dir).c_str(), &startup,
                             &process) != 0;
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  EXPECT_TRUE(started) << "cannot start " << application << ", error " << GetLastError();
  DWORD status = static_cast<DWORD>(-1);
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) CloseHandle(h);
  return {static_cast<int>(status), read_file(output_path), read_file(errors_path)};
}

// The program runner on POSIX hosts: fork, redirect, exec, wait.
#include "run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_files.h"

namespace {

/// Starts `program` with `args` in the folder `dir`, with no standard input and its
/// standard output and error written to `output` and `errors`; returns its process id.
pid_t start_program(const std::string& program, const std::string& dir,
                    const std::vector<std::string>& args, const char* output, const char* errors) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 ||
        dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

Outcome run_program(const std::string& program, const std::string& dir,
                    const std::vector<std::string>& args) {
  const TempDir capture;
  const std::string output_path = capture.file("stdout");
  const std::string errors_path = capture.file("stderr");
  const pid_t pid = start_program(program, dir, args, output_path.c_str(), errors_path.c_str());
  int wait_status = 0;
  EXPECT_EQ(waitpid(pid, &wait_status, 0), pid);
  EXPECT_TRUE(WIFEXITED(wait_status)) << program << " did not exit normally";
  return {WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, read_file(output_path),
          read_file(errors_path)};
}

int start_kelvor(const std::string& dir, const std::vector<std::string>& args) {
  return start_program(KELVOR_PROGRAM, dir, args, "/dev/null", "/dev/null");
}

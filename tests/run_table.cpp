#include "run_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "run_program.h"

namespace {

/// `path` in one spelling: '/' between its parts, no "." parts ("a\\b" is "a/b" on Windows).
std::string normal(const std::filesystem::path& path) {
  const std::u8string name = path.lexically_normal().generic_u8string();
  return {name.begin(), name.end()};
}

std::filesystem::path u8_path(const std::string& name) {
  return std::u8string(name.begin(), name.end());
}

/// Every name under `dir`, links not followed.
std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  const std::filesystem::path top = u8_path(dir.path());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
    names.insert(normal(entry.path().lexically_relative(top)));
  return names;
}

bool listed(const ExpectedFiles& expected, const std::string& name) {
  return std::any_of(expected.begin(), expected.end(), [&](const auto& e) {
    return normal(u8_path(e.first)) == normal(u8_path(name));
  });
}

}  // namespace

void check_case(const Case& c) {
  SCOPED_TRACE(c.what);
  const TempDir dir;
  write_files(dir, c.files);
  if (c.prepare) c.prepare(dir);
  const std::set<std::string> before = names_in(dir);

  const Outcome run = run_kelvor(dir.path(), c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) + c.output));
  if (c.errors) {
    EXPECT_EQ(run.errors, host_line_ends(*c.errors));
  }
  for (const auto& [name, bytes] : c.files) {
    if (name.back() == '/' || listed(c.expected, name)) continue;
#ifndef _WIN32
    chmod(dir.file(name).c_str(), 0600);  // a case may have taken away the right to read it
#endif
    EXPECT_EQ(read_file(dir.file(name)), bytes) << name << " was changed";
  }
  expect_files(dir, c.expected);
  for (const auto& name : names_in(dir))
    EXPECT_TRUE(before.count(name) || listed(c.expected, name)) << "the run wrote " << name;
  if (c.after) c.after(dir);
}

/*
 * Each case's files are laid out in a TempDir of its own, the names found there are recorded, and
 * then all the kept cases go to run_kelvor_all in one call, so that one host session can serve
 * them all. Outcomes come back in the order of `runs`, which is the order of `laid`. check_outcome
 * then compares the status, the output, the errors, the untouched and expected files and any new
 * names. A case's `after` hook runs last, while its folder still exists.
 */
#include "run_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "run_program.h"

namespace {

/// `path` in one spelling: '/' between its parts, no "." parts ("a\\b" is "a/b" on Windows).
std::string normal(const std::filesystem::path& path) {
  // lexically_normal drops "." parts and folds "x/.." so that "a/./b" and "a/b" compare equal. The
  // u8 form keeps the UTF-8 bytes on Windows.
  const std::u8string name = path.lexically_normal().generic_u8string();
  return {name.begin(), name.end()};
}

std::filesystem::path u8_path(const std::string& name) {
  return std::u8string(name.begin(), name.end());
}

/// Every name under `dir`, links not followed, as the host gives them back (host_name).
std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  const std::filesystem::path top = u8_path(dir.path());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
    names.insert(host_name(normal(entry.path().lexically_relative(top))));
  return names;
}

bool listed(const ExpectedFiles& expected, const std::string& name) {
  return std::any_of(expected.begin(), expected.end(), [&](const auto& e) {
    // Both sides go through host_name and normal, so a case-insensitive host still matches
    // "Ruby.bat" with "ruby.bat".
    return normal(u8_path(host_name(e.first))) == normal(u8_path(name));
  });
}

/// Checks what the run of `c` in `dir`, whose names were `before`, left.
void check_outcome(const Case& c, const TempDir& dir, const std::set<std::string>& before,
                   const Outcome& run) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(run.status, c.status);
  // The expected text gets the banner in front and the host's line ends; on DOS, "a\n" becomes
  // "a\r\n".
  EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) + c.output));
  if (c.errors) {
    EXPECT_EQ(run.errors, host_line_ends(*c.errors));
  }
  for (const auto& [name, bytes] : c.files) {
    // Folders have no bytes to compare, and a listed file is checked by expect_files instead.
    if (name.back() == '/' || listed(c.expected, host_name(name))) continue;
#ifndef _WIN32
    // A case may have taken away the right to read it.
    chmod(dir.file(host_name(name)).c_str(), 0600);
#endif
    EXPECT_EQ(read_file(dir.file(host_name(name))), bytes) << name << " was changed";
  }
  ExpectedFiles expected;
  for (const auto& [name, bytes] : c.expected) expected.emplace_back(host_name(name), bytes);
  expect_files(dir, expected);
  // `before` was taken after `prepare`, so only names the run itself created can fail here.
  for (const auto& name : names_in(dir))
    EXPECT_TRUE(before.count(name) || listed(c.expected, name)) << "the run wrote " << name;
  if (c.after) c.after(dir);
}

}  // namespace

void check_cases(std::span<const Case> cases) {
  // A TempDir cannot be copied, so unique_ptr lets `laid` grow while each folder lives until its
  // checks are done.
  struct Laid {
    const Case* c;
    std::unique_ptr<TempDir> dir;
    std::set<std::string> before;
  };
  std::vector<Laid> laid;
  std::vector<ProgramRun> runs;
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const auto& file : c.files) names.push_back(file.first);
    for (const auto& file : c.expected)
      if (file.second) names.push_back(file.first);  // a name that cannot be is surely absent
    // A `prepare` or `after` hook counts as needing the host's own files.
    if (const char* reason = reason_not_run(names, c.args, c.prepare || c.after)) {
      std::cout << "[ SKIPPED  ] " << c.what << ": " << reason << '\n';
      continue;
    }
    SCOPED_TRACE(c.what);
    auto dir = std::make_unique<TempDir>();
    write_files(*dir, c.files);
    if (c.prepare) c.prepare(*dir);
    runs.push_back({dir->path(), c.args});
    laid.push_back({&c, std::move(dir), {}});
    laid.back().before = names_in(*laid.back().dir);
  }
  const std::vector<Outcome> outcomes = run_kelvor_all(runs);
  // The pairing is by index. Fewer outcomes than cases leaves the rest unchecked.
  for (std::size_t i = 0; i < laid.size() && i < outcomes.size(); ++i)
    check_outcome(*laid[i].c, *laid[i].dir, laid[i].before, outcomes[i]);
}

void check_case(const Case& c) { check_cases({&c, 1}); }

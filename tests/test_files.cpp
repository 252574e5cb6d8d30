/*
 * These helpers keep paths as UTF-8 strings, and host_path turns them into filesystem paths when a
 * call needs one. TempDir makes a uniquely named folder under the system's temporary directory and
 * removes it, with its contents, in its destructor. write_file and read_file move exact bytes in
 * binary mode. write_files lays out a Files list inside a TempDir, and expect_files compares an
 * ExpectedFiles list against it.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

/// The path that `name`, UTF-8 on Windows, names on the host.
std::filesystem::path host_path(const std::string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return name;
#endif
}

}  // namespace

TempDir::TempDir() {
  // A random name, taken only when this call creates the folder, as on every host.
  static std::mt19937_64 names(std::random_device{}() ^
                               static_cast<std::uint64_t>(
                                   std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  // Up to 100 names are tried, and create_directory returns false for one that already exists.
  // After 100 failures the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = temp / ("kelvor-test-" + std::to_string(names()));
    if (std::filesystem::create_directory(path)) {
      const std::u8string name = path.u8string();
      path_.assign(name.begin(), name.end());
      return;
    }
  }
  throw std::runtime_error("cannot create a folder in " + temp.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are swallowed so the destructor never throws, and whatever could not be removed stays
  // behind.
  std::filesystem::remove_all(host_path(path_), ignored);
}

// The parts are joined with '/', which Windows also accepts.
std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(host_path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked once, after the write, and this covers a failed open as well.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(host_path(path), std::ios::binary);
  // A file that cannot be opened reads as empty, the same as an empty file.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
  std::error_code ignored;
  // symlink_status lets a dangling link count as existing. An error gives false.
  return std::filesystem::exists(std::filesystem::symlink_status(host_path(path), ignored));
}

std::string sample_animation() {
  const char* path = std::getenv("KELVOR_SAMPLE_ANIMATION");
  return path != nullptr && file_exists(path) ? path : "";
}

void write_files(const TempDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path path = host_path(dir.file(name));
    // For "out/" the folder itself is created, and for "out/b.bat" its parent "out".
    std::filesystem::create_directories(name.back() == '/' ? path : path.parent_path());
    if (name.back() != '/') write_file(dir.file(name), bytes);
  }
}

void expect_files(const TempDir& dir, const ExpectedFiles& expected) {
  for (const auto& [name, bytes] : expected) {
    if (bytes)
      EXPECT_EQ(read_file(dir.file(name)), *bytes) << name;
    else
      EXPECT_FALSE(file_exists(dir.file(name))) << name << " should not exist";
  }
}

// Temporary directories and whole files on the real disk, for the tests that
// need them (the platform's own tests, the end-to-end tests, benchmarks).
//
// Each TempDir is a fresh directory of this process's own (ctest runs several
// test processes at once) that goes away with the object, read-only entries
// included.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mivok::test {

class TempDir {
 public:
  // A directory whose name starts with the prefix.
  explicit TempDir(std::string_view prefix = "mivok-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of a name inside the directory.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Writes the bytes as the whole file (throws when it cannot).
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The whole file's bytes; empty when there is no such file.
std::string ReadFile(const std::filesystem::path& path);
bool FileExists(const std::filesystem::path& path);
// Makes the directory and those above it (throws when it cannot).
void MakeDir(const std::filesystem::path& path);

// Makes the directory the current one for the lifetime of the object.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace mivok::test

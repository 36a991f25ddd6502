// Small files in a temporary directory for the settings unit tests.
//
// The settings are read from real files through the real file services, so
// the tests build each case as a file in a fresh directory that goes away
// with the test.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace mivok::testing {

class TestDir {
 public:
  TestDir() {
    // A fresh name each time: create_directory refuses one that exists.
    static int serial = 0;
    auto base = std::filesystem::temp_directory_path();
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int tries = 0; tries < 100; ++tries) {
      auto p = base / ("mivok-settings-" + std::to_string(stamp) + "-" + std::to_string(serial++));
      if (std::filesystem::create_directory(p)) {
        path_ = p.string();
        return;
      }
    }
    throw std::runtime_error("no temporary directory");
  }
  ~TestDir() {
    std::error_code ec;
    // Restore write permission so a read-only case can be removed.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  if (!f) throw std::runtime_error("cannot write " + path);
}

// Makes dir the current directory for the lifetime of the object.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace mivok::testing

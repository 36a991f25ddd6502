// Temporary directories and whole files for the tests.
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace mivok::test {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
  // create_directory refuses a name that exists, so a clash with another
  // process just tries the next name.
  static std::atomic<unsigned> serial{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned salt = std::random_device{}();
  const fs::path base = fs::temp_directory_path();
  for (int tries = 0; tries < 1000; ++tries) {
    // The serial number keeps directories of one process apart; the time stamp and random salt
    // make clashes between processes unlikely.
    fs::path p = base / (std::string(prefix) + "-" + std::to_string(stamp) + "-" +
                         std::to_string(salt) + "-" + std::to_string(serial++));
    if (fs::create_directory(p)) {
      path_ = p.string();
      return;
    }
  }
  throw std::runtime_error("no temporary directory");
}

// Every file system call here takes an error code, because an exception leaving a destructor would
// end the test program.
TempDir::~TempDir() {
  std::error_code ec;
  // Give back write permission first, so that read-only entries go too.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A directory gets its permissions before the increment steps into it, so one that was closed
    // to its owner can still be listed.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The check comes after close, which flushes the buffer, so a write that fails only then is
  // noticed too.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // If the file did not open, nothing is inserted and the result is empty.
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const fs::path& path) {
  std::error_code ec;
  // An error during the query counts as "does not exist" instead of throwing.
  return fs::exists(path, ec);
}

void MakeDir(const fs::path& path) {
  fs::create_directories(path);
}

// The old directory is saved before the change. The current directory belongs to the whole
// process, so nested objects must end in reverse order.
InDirectory::InDirectory(const fs::path& dir) : saved_(fs::current_path()) {
  fs::current_path(dir);
}

InDirectory::~InDirectory() {
  std::error_code ec;
  fs::current_path(saved_, ec);
}

}  // namespace mivok::test

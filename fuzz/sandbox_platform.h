// The platform the whole-run and settings fuzz targets run on: the unit
// tests' in-memory screen and throwing Exit, with every file operation kept
// inside one private directory (a fuzzed OUTPATH must not reach /etc) and
// every handle tracked, so a run that ends in the middle leaks nothing into
// the next input.
#pragma once

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/test_platform.h"

namespace mivok_fuzz {

class SandboxPlatform : public mivok::TestPlatform {
 public:
  explicit SandboxPlatform(std::string root) : root_(std::move(root)) {}

  int OpenRead(std::string_view path, mivok::FileHandle* h) override {
    if (!Inside(path)) return 2;
    int err = TestPlatform::OpenRead(path, h);
    if (err == 0) open_.insert(*h);
    return err;
  }
  int Create(std::string_view path, mivok::FileHandle* h) override {
    if (!Inside(path)) return 5;
    int err = TestPlatform::Create(path, h);
    if (err == 0) open_.insert(*h);
    return err;
  }
  int Close(mivok::FileHandle h) override {
    open_.erase(h);
    return TestPlatform::Close(h);
  }
  int GetAttributes(std::string_view path, std::uint16_t* a) override {
    if (!Inside(path)) return 2;
    return TestPlatform::GetAttributes(path, a);
  }
  int SetAttributes(std::string_view path, std::uint16_t a) override {
    if (!Inside(path)) return 2;
    return TestPlatform::SetAttributes(path, a);
  }

  // Blocks are given back only by FreeBlocks, so a test can still read the
  // tables after the run has released them.
  void* Reserve(std::size_t bytes) override {
    void* b = TestPlatform::Reserve(bytes);
    if (b) blocks_.push_back(b);
    return b;
  }
  void Release(void*) override {}
  const std::vector<void*>& blocks() const { return blocks_; }
  void FreeBlocks() {
    for (void* b : blocks_) TestPlatform::Release(b);
    blocks_.clear();
  }

  // Closes what a run that ended early left open.
  void CloseAll() {
    for (mivok::FileHandle h : open_) TestPlatform::Close(h);
    open_.clear();
  }

 private:
  // The host path, or its directory when the name does not exist yet, must
  // resolve to the sandbox or below it.
  bool Inside(std::string_view dosPath) const {
    char host[4096];
    mivok::HostPath(dosPath, host, sizeof host);
    std::string p(host);
    if (p.empty()) return false;
    char resolved[PATH_MAX];
    if (::realpath(p.c_str(), resolved) == nullptr) {
      std::size_t slash = p.find_last_of('/');
      std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
      if (::realpath(dir.c_str(), resolved) == nullptr) return false;
    }
    std::string r(resolved);
    return r == root_ || r.compare(0, root_.size() + 1, root_ + "/") == 0;
  }

  std::string root_;
  std::set<mivok::FileHandle> open_;
  std::vector<void*> blocks_;
};

inline std::string& SandboxRoot() {
  static std::string root;
  return root;
}

// A fresh private directory, made the current one and removed at exit; its
// real path.
inline std::string EnterSandbox() {
  char tmpl[] = "/tmp/mivok-fuzz-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr || ::chdir(tmpl) != 0) abort();
  char resolved[PATH_MAX];
  if (::realpath(tmpl, resolved) == nullptr) abort();
  SandboxRoot() = resolved;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(SandboxRoot(), ec);
  });
  return resolved;
}

}  // namespace mivok_fuzz

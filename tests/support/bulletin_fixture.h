// Test fixture for the bulletin writer: the in-memory platform with the
// bulletins' directory, empty session tables, the screen with the cursor on
// its progress row, and the error stop; plus the files the writer left.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "errors/messages.h"
#include "platform/platform_memory.h"
#include "tables/tables.h"

namespace mivok::test {

class BulletinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys.AddDirectory(dir_);
    ReserveSessionTables(tables, sys);
    ClearSessionTables(tables);
    ResetSessionTables(tables);
    sys.StartScreen(8);
  }
  void TearDown() override { ReleaseSessionTables(tables, sys); }

  // The whole file `name` in the bulletins' directory (a failure where the
  // writer left none).
  std::string Read(const std::string& name) {
    EXPECT_TRUE(sys.Exists(dir_ + "\\" + name)) << name;
    return sys.Contents(dir_ + "\\" + name);
  }
  // The names of the files in the bulletins' directory, sorted.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const std::string& path : sys.Files(dir_))
      names.push_back(path.substr(path.rfind('\\') + 1));
    std::sort(names.begin(), names.end());
    return names;
  }

  static constexpr int kProgressRow = 7;
  std::string dir_ = "C:\\BBS\\OUT";
  MemoryPlatform sys;
  ErrorStop stop{&sys};
  SessionTables tables;
};

}  // namespace mivok::test

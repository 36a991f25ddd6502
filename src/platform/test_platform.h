// The platform the unit tests run the logic on.
//
// Real files (tests use temporary directories), but the screen stays in
// memory (80x25 by default), the environment, the date and the free memory
// are whatever the test sets, and the end of the run becomes a RunEnded
// exception carrying the exit code, so a test can look at everything after a
// fatal end.
#pragma once

#include <map>
#include <string>

#include "platform/host.h"

namespace mivok {

struct RunEnded {
  int code;
};

class TestPlatform : public HostPlatform {
 public:
  TestPlatform() { ConReset(con_, 80, 25, 1, 1, 0x07); }

  // Puts the cursor on (row, col) of an empty screen whose cell there has attr.
  void StartScreen(int row, int col = 1, std::uint8_t attr = 0x07) {
    ConReset(con_, 80, 25, row, col, attr);
  }

  Str GetEnv(const char* name) override {
    auto it = env.find(name);
    return Str(it == env.end() ? std::string_view() : std::string_view(it->second));
  }
  Date Today() override { return today; }
  std::size_t LargestFreeBlock(std::size_t wanted) override {
    return freeMemory < wanted ? freeMemory : wanted;
  }
  [[noreturn]] void Exit(int code) override { throw RunEnded{code}; }
  void WriteErrorLine(std::string_view line) override {
    errorOutput.append(line);
    errorOutput += '\n';
  }

  // The screen row (1-based) as text, trailing blanks removed.
  std::string Row(int row) const { return ConRowText(con_, row); }
  std::uint8_t AttrAt(int row, int col) const { return con_.cells[row - 1][col - 1].attr; }

  std::map<std::string, std::string> env;
  Date today{2026, 12, 16};
  std::size_t freeMemory = static_cast<std::size_t>(-1);
  std::string errorOutput;
};

}  // namespace mivok

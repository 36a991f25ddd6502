// A screen that cannot be written ends the run through the run-time error
// stop: one line on the error output naming the error number, which is also
// the exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"

namespace mivok_e2e {
namespace {

TEST(ConsoleE2E, FailedScreenWritesEndTheRunWithTheirNumber) {
  struct Case {
    const char* name;
    StdoutTo to;
    int code;
  } cases[] = {
      {"/dev/full", StdoutTo::DevFull, 101},
      {"broken pipe", StdoutTo::BrokenPipe, 101},
      // No standard output at all: the screen's place is held, so the
      // screen's lines cannot end up in a file the run opens.
      {"closed", StdoutTo::Closed, 6},
  };
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(bin + " " + c.name);
      TempDir dir;
      // A whole configuration, so that a complete run creates its bulletins
      // here (the logs do not exist).
      WriteFile(dir / "MIVOK.CFG", "[INIT]\r\nLOGFILENAME L%_.LOG\r\nLOGFILEPATH " + dir.path() +
                                       "\r\nOUTPATH " + dir.path() +
                                       "\r\nLINES 1\r\nINFNAME IN.BBS\r\nOUTFNAME OUT.BBS\r\n");
      ProcResult r = RunInWith(bin, dir.path(), c.to);
      EXPECT_EQ(r.exitCode, c.code);
      // Exactly one line, and it names the number.
      ASSERT_FALSE(r.err.empty());
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
      EXPECT_NE(r.err.find(std::to_string(c.code)), std::string::npos) << r.err;
      // Nothing of the screen went into the directory: the report is made
      // when the run ends, after the bulletins, which hold bulletin bytes
      // only (a clear screen first, no line of the screen's banner).
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        std::string name = e.path().filename().string();
        if (name == "MIVOK.CFG") continue;
        EXPECT_TRUE(name == "IN.BBS" || name == "OUT.BBS") << name;
        std::string bytes = ReadFile(e.path().string());
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes[0], '\x0C') << name;
        EXPECT_EQ(bytes.find("Tagesbericht der Mail-Sitzungen"), std::string::npos) << name;
      }
    }
  }
}

}  // namespace
}  // namespace mivok_e2e

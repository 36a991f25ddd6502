// The few points where mivok and mivok2 differ, in one place.
//
// Both programs are built from the same sources; each entry point hands the
// run one of these two descriptions, so one test binary can exercise both.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mivok {

struct Variant {
  const char* programName;    // names the program in the error stop
  bool fixedTables;           // tables are fixed arrays: no reservation, no memory check
  std::uint8_t dirCheckMask;  // attribute mask of the directory checks
  std::size_t logPathMax;     // a log path is cut to this many characters
  bool errorStopToStderr;     // the run-time error stop writes to the error output
};

// The DOS-lineage program: chunked tables with a memory check, mask 63 (0x3F),
// log paths of 79 characters, error stop on the screen.
inline constexpr Variant kMivok{"mivok", false, 63, 79, false};
// The OS/2-lineage program: fixed tables, mask 55 (no volume-label bit),
// whole log paths, error stop on the error output.
inline constexpr Variant kMivok2{"mivok2", true, 55, 255, true};

}  // namespace mivok

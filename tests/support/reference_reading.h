// The line reader's rules applied one byte at a time, the measure the line
// reader's tests and fuzz target hold its block scans against.
#pragma once

#include <string>
#include <vector>

namespace mivok::test {

// A line ends at CR, LF or CR LF; 0x1A ends the file (a line cut by it
// counts when it has a byte); a last line without a line end counts; only the
// first 255 characters of a line are kept.
std::vector<std::string> ReferenceLines(const std::string& data);

}  // namespace mivok::test

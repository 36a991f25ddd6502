// For the line reader's tests and fuzzing: the reading rules applied one
// byte at a time, and a platform that serves a file from memory in reads of
// chosen sizes, so that buffer fills cut lines, line ends and stamps anywhere.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/test_platform.h"
#include "text/text_file.h"

namespace mivok {

// The rules, one byte at a time: a line ends at CR, LF or CR LF; 0x1A ends
// the file (a line cut by it counts when it has a byte); a last line without
// a line end counts; only the first 255 characters of a line are kept.
inline std::vector<std::string> Reference(const std::string& data) {
  std::vector<std::string> lines;
  std::string cur;
  bool inLine = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (c == '\x1A') {
      if (inLine) lines.push_back(cur);
      return lines;
    }
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      inLine = false;
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      continue;
    }
    if (cur.size() < kMaxLine) cur += c;
    inLine = true;
  }
  if (inLine) lines.push_back(cur);
  return lines;
}

// Serves the data in reads of the given sizes (repeated; empty: as asked),
// so that a line or a stamp can be cut by a buffer fill anywhere.
class FeedPlatform : public TestPlatform {
 public:
  std::string data;
  std::vector<std::size_t> blocks;
  std::size_t pos = 0;
  std::size_t reads = 0;
  int Read(FileHandle, char* buf, std::size_t n, std::size_t* got) override {
    std::size_t want = blocks.empty() ? n : blocks[reads % blocks.size()];
    ++reads;
    want = std::min({want, n, data.size() - pos});
    data.copy(buf, want, pos);
    pos += want;
    *got = want;
    return 0;
  }
  int Close(FileHandle) override { return 0; }
};

}  // namespace mivok

// The line reading, one byte at a time.
#include "support/reference_reading.h"

#include "text/text_file.h"

namespace mivok::test {

std::vector<std::string> ReferenceLines(const std::string& data) {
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
      // An empty line is kept as well, so two line ends in a row give an empty string.
      lines.push_back(cur);
      cur.clear();
      inLine = false;
      // Skipping the LF makes CR LF one line end; LF CR still counts as two.
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      continue;
    }
    // Bytes past the limit are dropped, but reading goes on to the line's end, so the excess never
    // becomes a line of its own.
    if (cur.size() < kMaxLine) cur += c;
    inLine = true;
  }
  if (inLine) lines.push_back(cur);
  return lines;
}

}  // namespace mivok::test

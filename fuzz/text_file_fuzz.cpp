// The line reader and the skipping of lines of other days against the
// reading rules applied one byte at a time.  The first input bytes choose the
// block scan (any the processor runs, the portable one included), the sizes in which the file
// arrives and the lengths of the runs asked for; the rest is the file.  Every line skipped must be
// one of another day, every line read the next one of the byte-by-byte reading, and together they
// must be all of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform_memory.h"
#include "support/reference_reading.h"
#include "text/text_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool OfStamp(const std::string& line, const std::string& stamp) {
  return line.size() >= 8 && line.compare(2, 6, stamp) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mivok;
  if (size < 4) return 0;
  // Reads of 1 to 256 bytes, or as large as asked.
  std::vector<std::size_t> blocks;
  if (data[1] != 0) blocks = {static_cast<std::size_t>(data[1]), std::size_t{1} + data[2]};
  std::uint32_t seed = data[3];
  const std::string content(reinterpret_cast<const char*>(data + 4), size - 4);

  static const std::string stamp = "16 Dec";
  const std::vector<std::string> want = test::ReferenceLines(content);
  MemoryPlatform sys;
  sys.AddFile("C:\\FUZZ.LOG", content);
  sys.plan.ShortReads(blocks);
  sys.recording = false;
  // One text file for all inputs: its 256 KiB buffer is not cleared for each.
  static TextFile* f = new TextFile;
  f->scanner = TextScanners()[data[0] % TextScanners().size()];
  Check(TextOpen(*f, sys, "C:\\FUZZ.LOG") == 0);
  const LineStamp ls = TextLineStamp(stamp);
  std::size_t k = 0;
  for (std::size_t guard = 0; guard <= 2 * want.size() + 2 * content.size() + 10; ++guard) {
    seed = seed * 1103515245u + 12345u;
    std::size_t most = 1 + (seed >> 16) % 150;
    std::size_t n = TextSkipLines(*f, ls, most);
    Check(n <= most);
    for (std::size_t i = 0; i < n; ++i, ++k) Check(k < want.size() && !OfStamp(want[k], stamp));
    if (n == most) continue;
    std::string_view line;
    bool got = false;
    Check(TextReadLine(*f, &line, &got) == 0);
    if (!got) break;
    Check(k < want.size() && line == want[k]);
    ++k;
  }
  Check(k == want.size());
  Check(TextClose(*f) == 0);
  return 0;
}

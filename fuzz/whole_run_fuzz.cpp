// A whole run from fuzzed bytes: the input is split at lines "=====" into
// MIVOK.CFG and up to four logs (LINE1.LOG ...) on the in-memory platform, and
// the program runs on them there, touching no disk.  A run
// may end any way the program allows, but never crash, and a normal end must
// leave two bulletins whose sizes follow from the tables and the settings by
// the layout rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "platform/platform_memory.h"
#include "settings/settings.h"
#include "tables/tables.h"
#include "text/helpers.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// One run's state, made again for each input (a text file in it cannot be
// copied, so it is ended and made anew in place).
mivok::Run gRun;

long long SizeOf(const mivok::MemoryPlatform& sys, const std::string& path) {
  return sys.Exists(path) ? static_cast<long long>(sys.Contents(path).size()) : -1;
}

std::size_t Len(std::string_view s) {
  return s.size();
}

// Bytes of one bulletin, line by line as the writer lays them out.
long long ExpectedSize(const mivok::Run& run, const mivok::SessionTable& table,
                       std::string_view title) {
  const auto& v = run.settings.values;
  int count = mivok::TableCount(table);
  int pages = count <= 16 ? 1 : (count + 15) / 16;
  std::size_t bbs = Len(v[mivok::kBbsName].view());
  if (bbs > 42) bbs = 42;
  std::size_t headings = 0;
  // Each heading is cut to the width of its column.
  const std::size_t widths[] = {mivok::kStartWidth, mivok::kSystemWidth, mivok::kAddressWidth,
                                mivok::kSpeedWidth, mivok::kSentWidth,   mivok::kReceivedWidth};
  for (int i = mivok::kStartHeading; i <= mivok::kRecvHeading; ++i) {
    std::size_t len = Len(v[i].view());
    std::size_t width = widths[i - mivok::kStartHeading];
    headings += len < width ? len : width;
  }
  std::size_t titleLen = Len(title);
  if (titleLen > 40) titleLen = 40;
  long long total = 0;
  int position = 1;
  for (int page = 1; page <= pages; ++page) {
    total += 56 + bbs;        // header line
    total += 2;               // empty line
    total += 104 + headings;  // heading line
    int rows = 0;
    for (; rows < 16 && position <= count; ++rows, ++position) {
      const mivok::SessionRecord& r = mivok::RecordAt(table, position);
      const mivok::Str trimmedAddress = mivok::Trimmed(r.address.view());
      std::string_view address = trimmedAddress.view();
      std::size_t at = address.find('@');
      std::size_t shownAddress = at == std::string_view::npos ? address.size() : at;
      total += 73 + Len(mivok::Trimmed(r.startTime.view()).view()) +
               Len(mivok::Trimmed(r.systemName.view()).view()) + shownAddress +
               Len(mivok::Trimmed(r.speed.view()).view()) +
               Len(mivok::Trimmed(r.sent.view()).view()) +
               Len(mivok::Trimmed(r.received.view()).view());
    }
    total += 28;                 // bottom frame
    total += 2LL * (17 - rows);  // empty lines
    std::string pageText = "(Seite " + std::to_string(page) + "/" + std::to_string(pages) + ")";
    total += 17 + titleLen + pageText.size();  // footer
    total += 4;                                // pause line
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  // A fresh disk for each input; the calls need not be recorded.
  mivok::MemoryPlatform sys;
  sys.recording = false;
  const std::string root = "C:\\FUZZ";
  sys.SetCurrentDirectory(root);
  sys.AddDirectory(root + "\\logs");
  sys.AddDirectory(root + "\\out");

  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  const std::string_view sep = "\n=====\n";
  while (parts.size() < 4) {
    std::size_t p = in.find(sep);
    if (p == std::string_view::npos) break;
    parts.push_back(in.substr(0, p));
    in.remove_prefix(p + sep.size());
  }
  parts.push_back(in);
  sys.AddFile(root + "\\MIVOK.CFG", parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    sys.AddFile(root + "\\logs\\LINE" + std::to_string(i) + ".LOG", parts[i]);
  }

  // The last byte picks the program; the screen starts on any row.
  const mivok::Variant& variant = size > 0 && (data[size - 1] & 1) ? mivok::kMivok2 : mivok::kMivok;
  std::destroy_at(&gRun);
  std::construct_at(&gRun);
  sys.StartScreen(size > 1 ? 1 + data[size - 2] % 25 : 1);
  mivok::InitRun(gRun, sys, variant);
  int code;
  try {
    code = mivok::RunProgram(gRun);
  } catch (const mivok::RunEnded& e) {
    code = e.code;
  }
  // Released blocks stay readable until the platform goes.
  if (!variant.fixedTables && sys.reserved.size() == 6) {
    // The chunks in the order they were reserved: inbound 1, outbound 1, ...
    for (int c = 0; c < mivok::kChunkCount; ++c) {
      gRun.tables.inbound.chunks[c] = static_cast<mivok::SessionRecord*>(sys.reserved[2 * c]);
      gRun.tables.outbound.chunks[c] = static_cast<mivok::SessionRecord*>(sys.reserved[2 * c + 1]);
    }
  }
  Check(sys.GuardsIntact());

  // Configuration faults, and the file errors a create can meet (a name
  // that is a directory, a missing or refused path).
  switch (code) {
    case 0:
      break;
    case 2:   // no MIVOK.CFG cannot happen, but a file "not found" can
    case 3:   // directory check, or a create in a missing directory
    case 5:   // a create on a directory name or a read-only file
    case 96:  // no log read: no bulletins written
    case 98:  // a bulletin named as a log, MIVOK.CFG or the other bulletin
    case 99:  // LINES
      return 0;
    default:
      std::fprintf(stderr, "unexpected exit code %d\n", code);
      std::abort();
  }
  Check(gRun.settings.lineCount >= 1 && gRun.settings.lineCount <= 100);
  Check(mivok::TableCount(gRun.tables.inbound) <= mivok::kTableCapacity);
  Check(mivok::TableCount(gRun.tables.outbound) <= mivok::kTableCapacity);
  // Paths as the writer builds them: the directory, one backslash, the name.
  std::string dir(mivok::WithBackslash(gRun.settings.values[mivok::kOutPath].view()).view());
  std::string inPath = dir + std::string(gRun.settings.values[mivok::kInfName].view());
  std::string outPath = dir + std::string(gRun.settings.values[mivok::kOutfName].view());
  long long wantIn =
      ExpectedSize(gRun, gRun.tables.inbound, gRun.settings.values[mivok::kInInfo].view());
  long long wantOut =
      ExpectedSize(gRun, gRun.tables.outbound, gRun.settings.values[mivok::kOutInfo].view());
  if (std::getenv("MIVOK_FUZZ_DEBUG")) {
    std::fprintf(stderr, "in %s: %lld want %lld\nout %s: %lld want %lld\n", inPath.c_str(),
                 SizeOf(sys, inPath), wantIn, outPath.c_str(), SizeOf(sys, outPath), wantOut);
  }
  if (sys.SameFile(inPath, outPath)) {
    // One file named twice: both handles write it from its start, so the
    // longer of the two bulletins sets the size.
    Check(SizeOf(sys, outPath) == (wantIn > wantOut ? wantIn : wantOut));
  } else {
    Check(SizeOf(sys, inPath) == wantIn);
    Check(SizeOf(sys, outPath) == wantOut);
  }
  return 0;
}

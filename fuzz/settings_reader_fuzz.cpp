// ReadSettingsFile on any file contents.  Every value it hands back must be
// trimmed, free of the ";" comment and no longer than a text holds; sections
// and keys come back upper-cased.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors/messages.h"
#include "platform/platform_memory.h"
#include "settings/settings.h"
#include "text/helpers.h"
#include "text/text_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

mivok::TextFile gFile;  // large: static storage

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mivok::MemoryPlatform sys;
  const mivok::ErrorStop stop{&sys};
  sys.AddFile("MIVOK.CFG", std::string_view(reinterpret_cast<const char*>(data), size));

  // The program's own table, with a few lower-case and umlaut entries.
  static const char* const kSections[] = {"INIT", "init", "INFO", "Größe", "", "ERROR"};
  static const char* const kKeys[] = {"LINES", "logfilepath", "BBSNAME", "wert", "X", ""};
  constexpr int kCount = 6;
  mivok::Str sections[kCount], keys[kCount], values[kCount];
  for (int i = 0; i < kCount; ++i) {
    sections[i] = kSections[i];
    keys[i] = kKeys[i];
    values[i] = "unchanged";
  }
  mivok::ReadSettingsFile(gFile, sys, stop, "MIVOK.CFG", sections, keys, values, kCount - 1, " ");
  Check(sys.OpenHandles().empty());
  for (int i = 0; i < kCount; ++i) {
    std::string_view v = values[i].view();
    Check(v.find(';') == std::string_view::npos);
    Check(v.empty() || (v.front() != ' ' && v.back() != ' '));
    Check(sections[i].view() == mivok::UpperCaseDe(kSections[i]).view());
    Check(keys[i].view() == mivok::UpperCaseDe(kKeys[i]).view());
  }
  // An empty key never matches.
  Check(values[kCount - 1].empty());
  return 0;
}

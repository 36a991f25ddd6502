// The banner is the first thing every run shows, whatever follows.
#include <gtest/gtest.h>

#include "harness.h"

namespace mivok_e2e {
namespace {

TEST(BannerE2E, BothProgramsOpenWithNameMakerAndBuildLine) {
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    TempDir dir;
    ProcResult r = RunIn(bin, dir.path());
    std::string first = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(first, " mivok 1.12 BETA   Tagesbericht der Mail-Sitzungen") << bin;
    std::string second =
        r.out.substr(first.size() + 1, r.out.find('\n', first.size() + 1) - first.size() - 1);
    EXPECT_EQ(second.rfind(" Erstellt am ", 0), 0u) << second;
  }
}

}  // namespace
}  // namespace mivok_e2e

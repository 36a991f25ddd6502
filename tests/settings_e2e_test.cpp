// Start-up as a sysop meets it: finding MIVOK.CFG, the LINES check and the
// directory checks, each ending with its exit code and its screen lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "support/bulletin_bytes.h"

namespace mivok_e2e {
namespace {

const std::vector<std::string> kBoth = {MivokBin(), Mivok2Bin()};

// A working installation in a temporary directory: logs/ with the two
// lines' logs (empty) and out/, and a settings text whose lines can be
// changed by the case.
struct Installation {
  TempDir dir;
  Installation() {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    WriteFile(dir / "logs/LINE1.LOG", "");
    WriteFile(dir / "logs/LINE2.LOG", "");
  }
  std::string Config(const std::string& lines = "2", const std::string& logPath = "",
                     const std::string& outPath = "", const std::string& eol = "\r\n") const {
    std::string cfg = "[INIT]" + eol + "LOGFILENAME LINE%_.LOG" + eol;
    cfg += "LOGFILEPATH " + (logPath.empty() ? dir / "logs" : logPath) + eol;
    cfg += "OUTPATH " + (outPath.empty() ? dir / "out" : outPath) + eol;
    cfg += "LINES " + lines + eol;
    cfg += "INFNAME IN.BBS" + eol + "OUTFNAME OUT.BBS" + eol;
    return cfg;
  }
  bool NoBulletins() const {
    return !FileExists(dir / "out/IN.BBS") && !FileExists(dir / "out/OUT.BBS") &&
           !FileExists(dir / "out/in.bbs") && !FileExists(dir / "out/out.bbs");
  }
};

TEST(SettingsE2E, NoSettingsFileAnywhereEndsWith2) {
  for (const auto& bin : kBoth) {
    TempDir dir;
    ProcResult r = RunIn(bin, dir.path());
    EXPECT_EQ(r.exitCode, 2) << bin;
    // Over the settings' progress line, then the empty line after it.
    EXPECT_EQ(AfterBanner(r.out),
              (std::vector<std::string>{"  Fehler 2 :  Datei nicht gefunden (MIVOK.CFG)"}))
        << bin << "\n"
        << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << bin;
  }
}

TEST(SettingsE2E, MivokCfgNamesTheDirectoryWithOrWithoutTrailingSeparator) {
  Installation s;
  MakeDir(s.dir / "cfg");
  WriteFile(s.dir / "cfg/MIVOK.CFG", s.Config());
  MakeDir(s.dir / "work");
  for (const auto& bin : kBoth) {
    for (const std::string& suffix : std::vector<std::string>{"", "/", "\\", "\\\\"}) {
      ProcResult r = RunIn(bin, s.dir / "work", {"MIVOKCFG=" + s.dir / "cfg" + suffix});
      EXPECT_EQ(r.exitCode, 0) << bin << " MIVOKCFG suffix " << suffix << "\n" << r.out;
      EXPECT_NE(r.out.find("Verarbeitung abgeschlossen!"), std::string::npos) << r.out;
    }
    ProcResult r = RunIn(bin, s.dir / "work", {"MIVOKCFG=" + s.dir / "nowhere"});
    EXPECT_EQ(r.exitCode, 2) << bin;
  }
}

TEST(SettingsE2E, SettingsFileInCurrentDirectoryWinsOverMivokCfg) {
  Installation s;
  MakeDir(s.dir / "cfg");
  MakeDir(s.dir / "work");
  for (const auto& bin : kBoth) {
    // Only the file in the current directory is good.
    WriteFile(s.dir / "work/MIVOK.CFG", s.Config("2"));
    WriteFile(s.dir / "cfg/MIVOK.CFG", s.Config("0"));
    ProcResult r = RunIn(bin, s.dir / "work", {"MIVOKCFG=" + s.dir / "cfg"});
    EXPECT_EQ(r.exitCode, 0) << bin << "\n" << r.out;
    // And the other way round.
    WriteFile(s.dir / "work/MIVOK.CFG", s.Config("0"));
    WriteFile(s.dir / "cfg/MIVOK.CFG", s.Config("2"));
    r = RunIn(bin, s.dir / "work", {"MIVOKCFG=" + s.dir / "cfg"});
    EXPECT_EQ(r.exitCode, 99) << bin << "\n" << r.out;
  }
}

TEST(SettingsE2E, BadLinesEndsWith99) {
  // ";" alone is an empty value; negative counts stop both programs.
  for (const std::string lines : {";", "0", "3x", "-2", "101"}) {
    for (const auto& bin : kBoth) {
      Installation s;
      WriteFile(s.dir / "MIVOK.CFG", s.Config(lines));
      ProcResult r = RunIn(bin, s.dir.path());
      EXPECT_EQ(r.exitCode, 99) << bin << " LINES " << lines;
      EXPECT_EQ(AfterBanner(r.out),
                (std::vector<std::string>{"  Lade CFG Einstellungen...", "",
                                          " Fehler! (MIVOK.CFG, Lines-Angabe)"}))
          << bin << " LINES " << lines << "\n"
          << r.out;
      EXPECT_TRUE(s.NoBulletins());
    }
  }
}

TEST(SettingsE2E, RefusedDirectoriesEndWith3) {
  const std::string logMessage = "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (LogFilePath)...";
  const std::string outMessage = "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (OutPath)...";
  // A name long enough that the shown value is cut.
  const std::string longName(90, 'n');
  struct Case {
    const char* what;
    std::string logPath, outPath;  // relative to the setup's directory; "" = the good one
    const std::string* message;
    std::string shown;  // relative value shown after "  > "
  } cases[] = {
      {"missing log directory", longName, "", &logMessage, longName},
      {"log path names a file", "plain.txt", "", &logMessage, "plain.txt"},
      {"missing out directory", "", longName, &outMessage, longName},
      {"out path names a file", "", "plain.txt", &outMessage, "plain.txt"},
      {"both wrong: the log path first", "nolog", "noout", &logMessage, "nolog"},
  };
  for (const auto& c : cases) {
    for (const auto& bin : kBoth) {
      Installation s;
      WriteFile(s.dir / "plain.txt", "no directory");
      std::string logPath = c.logPath.empty() ? "" : s.dir / c.logPath;
      std::string outPath = c.outPath.empty() ? "" : s.dir / c.outPath;
      WriteFile(s.dir / "MIVOK.CFG", s.Config("2", logPath, outPath));
      ProcResult r = RunIn(bin, s.dir.path());
      EXPECT_EQ(r.exitCode, 3) << bin << " " << c.what;
      std::string shown = (s.dir / c.shown).substr(0, 74);
      EXPECT_EQ(AfterBanner(r.out), (std::vector<std::string>{*c.message, "  > " + shown}))
          << bin << " " << c.what << "\n"
          << r.out;
      EXPECT_TRUE(s.NoBulletins());
    }
  }
}

TEST(SettingsE2E, LowerCaseNameWithUnixLineEndsIsAccepted) {
  for (const auto& bin : kBoth) {
    Installation s;
    WriteFile(s.dir / "mivok.cfg", s.Config("2", "", "", "\n"));
    ProcResult r = RunIn(bin, s.dir.path());
    EXPECT_EQ(r.exitCode, 0) << bin << "\n" << r.out;
    std::vector<std::string> rows = AfterBanner(r.out);
    ASSERT_FALSE(rows.empty()) << r.out;
    // The run went on past the checks: the closing line stands on the row
    // where the settings' progress line was.
    EXPECT_EQ(rows[0].rfind("  Verarbeitung abgeschlossen!", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Fehler"), std::string::npos) << r.out;
  }
}

// MIVOK.CFG as a Linux editor writes it: UTF-8, LF line ends, perhaps a byte
// order mark.  When every character is one of code page 437, the bulletins
// show those bytes, and the BBS name stands right-aligned by its characters;
// a file with a character beyond code page 437 is taken byte for byte.
TEST(SettingsE2E, Utf8SettingsFileGivesCodePage437Bulletins) {
  // Each text in UTF-8 and in code page 437 (u, o, a with diaeresis: 0x81,
  // 0x94, 0x84; capitals 0x9A, 0x99; sharp s 0xE1).
  struct Both {
    std::string utf8, cp437;
  };
  const Both bbs = {
      "Zur M\xC3\xBChle \xC3\x96hringen, Stra\xC3\x9F"
      "e 5",
      "Zur M\x81hle \x99hringen, Stra\xE1"
      "e 5"};
  const Both inInfo = {"Eing\xC3\xA4nge von heute", "Eing\x84nge von heute"};
  const Both outInfo = {"Ausg\xC3\xA4nge", "Ausg\x84nge"};
  // Eight characters: as UTF-8 bytes the heading would overrun its column.
  const Both sent = {
      "\xC3\x9C"
      "bertrag",
      "\x9A"
      "bertrag"};
  const Both system = {
      "Gegen\xC3\xBC"
      "ber",
      "Gegen\x81"
      "ber"};
  const std::string euro = "\xE2\x82\xAC";  // not in code page 437
  const struct {
    const char* what;
    std::string bom, eol, extra;  // extra: a comment line at the file's end
    bool converted;
  } cases[] = {
      {"UTF-8 with LF", "", "\n", "", true},
      {"UTF-8 with a byte order mark and CR LF", "\xEF\xBB\xBF", "\r\n",
       "; Gr\xC3\xBC\xC3\x9F"
       "e",
       true},
      {"a character beyond code page 437: byte for byte", "", "\n", "; Preis 5 " + euro, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation s;
    WriteFile(s.dir / "logs/LINE1.LOG", "");
    const std::string& e = c.eol;
    std::string cfg = c.bom + "[INIT]" + e + "LOGFILENAME LINE%_.LOG" + e;
    cfg += "LOGFILEPATH " + s.dir / "logs" + e + "OUTPATH " + s.dir / "out" + e;
    cfg += "LINES 1" + e + "INFNAME IN.BBS" + e + "OUTFNAME OUT.BBS" + e;
    cfg += "[INFO]" + e + "BBSNAME " + bbs.utf8 + e;
    cfg += "[DESCRIPTIONS]" + e + "ININFO " + inInfo.utf8 + e + "OUTINFO " + outInfo.utf8 + e;
    cfg += "START Start" + e + "SYSTEM " + system.utf8 + e + "NUMBER Adresse" + e;
    cfg += "BPS Bps" + e + "SENT " + sent.utf8 + e + "RECV Empfang" + e + c.extra + e;
    WriteFile(s.dir / "MIVOK.CFG", cfg);

    auto shown = [&c](const Both& b) { return c.converted ? b.cp437 : b.utf8; };
    const mivok::test::Headings headings = mivok::test::CutToColumns(
        mivok::test::Headings{"Start", shown(system), "Adresse", "Bps", shown(sent), "Empfang"});
    // The header holds 42 characters of the name, the footer 40 of the title.
    const std::string name = shown(bbs).substr(0, 42);
    const std::string expectedIn = mivok::test::Bulletin(
        mivok::test::PageLayout(name, headings, shown(inInfo).substr(0, 40)), {});
    const std::string expectedOut = mivok::test::Bulletin(
        mivok::test::PageLayout(name, headings, shown(outInfo).substr(0, 40)), {});
    for (const auto& bin : kBoth) {
      SCOPED_TRACE(bin);
      ProcResult r = RunIn(bin, s.dir.path());
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(AfterBanner(r.out), (std::vector<std::string>{"  Verarbeitung abgeschlossen!"}))
          << r.out;
      EXPECT_TRUE(mivok::test::SameBytes(expectedIn, ReadFile(s.dir / "out/IN.BBS")));
      EXPECT_TRUE(mivok::test::SameBytes(expectedOut, ReadFile(s.dir / "out/OUT.BBS")));
    }
  }
}

}  // namespace
}  // namespace mivok_e2e

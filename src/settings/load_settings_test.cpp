// Settings loading: finding MIVOK.CFG, the flags, the line count, the log
// file names, the directory checks, today's stamp and the screen rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "errors/messages.h"
#include "platform/platform_memory.h"
#include "settings/settings.h"
#include "support/run_end.h"
#include "text/text_file.h"

namespace mivok {
namespace {

using test::kReturned;
// The two programs' attribute masks for the directory checks: mivok's finds
// volume labels too, mivok2's does not.
constexpr std::uint8_t kMivokMask = 63;
constexpr std::uint8_t kMivok2Mask = 55;
constexpr int kStartRow = 5;             // the cursor's row when LoadSettings starts
constexpr int kLoadRow = kStartRow + 1;  // the row of "  Lade CFG Einstellungen..."

// The directory the program is started in, where MIVOK.CFG is looked for
// first.
struct StartDir {
  std::string path() const { return "C:\\BBS"; }
  std::string operator/(const std::string& name) const { return path() + "\\" + name; }
};

class LoadSettingsTest : public ::testing::Test {
 protected:
  LoadSettingsTest() {
    sys.SetCurrentDirectory(dir.path());
    sys.AddDirectory(dir / "logs");
    sys.AddDirectory(dir / "out");
    sys.StartScreen(kStartRow);
  }

  // A settings file whose directories pass, with `extra` lines appended to
  // [INIT] (a later line wins over the defaults here).  An empty `lines`
  // leaves the LINES line out.
  std::string Config(const std::string& extra, const std::string& lines = "2") const {
    std::string cfg = "[INIT]\r\nLOGFILENAME LINE%_.LOG\r\nLOGFILEPATH " + (dir / "logs") +
                      "\r\nOUTPATH " + (dir / "out") + "\r\n";
    if (!lines.empty()) cfg += "LINES " + lines + "\r\n";
    return cfg + extra;
  }

  // Writes MIVOK.CFG into the current directory and loads it; returns the
  // exit code, or kReturned when LoadSettings came back.
  int LoadWith(const std::string& cfg, std::uint8_t mask = kMivokMask) {
    sys.AddFile(dir / "MIVOK.CFG", cfg);
    return Load(mask);
  }

  // Loads the settings into `settings`; returns the exit code, or kReturned.
  int Load(std::uint8_t mask = kMivokMask) {
    settings = std::make_unique<Settings>();
    sys.StartScreen(kStartRow);
    return test::EndCode(
        [&] { *settings = LoadSettings(sys, stop, *file, mask, reportDay, request); });
  }

  StartDir dir;
  MemoryPlatform sys;
  ErrorStop stop{&sys};
  std::unique_ptr<TextFile> file = std::make_unique<TextFile>();
  std::unique_ptr<Settings> settings;
  ReportDay reportDay;  // the day the loaded settings report on
  SettingsRequest request;
  int changes = 0;  // how often the language changed under the request
};

// ----- Finding the file -----

TEST_F(LoadSettingsTest, MissingEverywhereShowsError2OverTheLoadRow) {
  sys.env.erase("MIVOKCFG");
  EXPECT_EQ(Load(), 2);
  // The current directory, then the root of the current drive were searched.
  EXPECT_EQ(sys.Trace({Op::kFindFirst}),
            (std::vector<std::string>{"find C:\\BBS\\MIVOK.CFG = 2", "find C:\\MIVOK.CFG = 2"}));
  EXPECT_EQ(sys.Row(kLoadRow), "  Fehler 2 :  Datei nicht gefunden (MIVOK.CFG)");
  EXPECT_EQ(sys.Row(kLoadRow + 1), "");
  EXPECT_EQ(ConWhereY(sys.console()), kLoadRow + 2);
  EXPECT_EQ(sys.console().attr & 0x0F, 7);
}

TEST_F(LoadSettingsTest, MivokCfgWithOrWithoutTrailingBackslashes) {
  sys.AddFile(dir / "cfg/MIVOK.CFG", Config("LINES 4\r\n"));
  for (std::string suffix : {"", "\\", "\\\\\\"}) {
    sys.env["MIVOKCFG"] = dir / "cfg" + suffix;
    ASSERT_EQ(Load(), kReturned) << suffix;
    EXPECT_EQ(settings->configDir.view(), dir / "cfg" + "\\");
    EXPECT_EQ(settings->lineCount, 4);
  }
  sys.env["MIVOKCFG"] = dir / "elsewhere";
  EXPECT_EQ(Load(), 2);
}

TEST_F(LoadSettingsTest, CurrentDirectoryWinsOverMivokCfg) {
  sys.AddFile(dir / "cfg/MIVOK.CFG", Config("LINES 4\r\n"));
  sys.env["MIVOKCFG"] = dir / "cfg";
  ASSERT_EQ(LoadWith(Config("LINES 3\r\n")), kReturned);
  EXPECT_EQ(settings->lineCount, 3);
  EXPECT_EQ(settings->configDir.view(), dir.path() + "\\");
}

// -c: a file of any name, or a directory holding MIVOK.CFG; the search of
// the current directory and MIVOKCFG is not made.
TEST_F(LoadSettingsTest, GivenFileOrDirectory) {
  sys.AddFile(dir / "etc\\bbs.cfg", Config("LINES 5\r\n"));
  sys.AddFile(dir / "cfg\\MIVOK.CFG", Config("LINES 4\r\n"));
  sys.AddFile(dir / "MIVOK.CFG", Config("LINES 3\r\n"));
  struct Case {
    std::string given, path, configDir;
    int lines;
  } cases[] = {
      {dir / "etc\\bbs.cfg", dir / "etc\\bbs.cfg", dir / "etc\\", 5},
      {dir / "cfg", dir / "cfg\\MIVOK.CFG", dir / "cfg\\", 4},
      {dir / "cfg/", dir / "cfg\\MIVOK.CFG", dir / "cfg\\", 4},
      {"MIVOK.CFG", "MIVOK.CFG", dir / "", 3},
  };
  for (const auto& c : cases) {
    request.configFile = c.given;
    ASSERT_EQ(Load(), kReturned) << c.given;
    EXPECT_EQ(settings->configPath.view(), c.path);
    EXPECT_EQ(settings->configDir.view(), c.configDir);
    EXPECT_EQ(settings->lineCount, c.lines) << c.given;
    EXPECT_EQ(SettingsFileName(*settings).view(), SystemPath(c.path).view());
  }
  for (const std::string& missing : {dir / "nowhere.cfg", dir / "etc"}) {
    request.configFile = missing;
    EXPECT_EQ(Load(), 2) << missing;
    const std::string shown = missing == dir / "etc" ? missing + "\\MIVOK.CFG" : missing;
    EXPECT_EQ(sys.Row(kLoadRow),
              "  Fehler 2 :  Datei nicht gefunden (" + std::string(SystemPath(shown).view()) + ")");
  }
  // Its messages name it.
  const std::string bad = dir / "etc\\bad.cfg";
  sys.AddFile(bad, Config("", "0"));
  request.configFile = bad;
  ASSERT_EQ(Load(), 99);
  EXPECT_EQ(
      sys.Row(kLoadRow + 2),
      " Fehler! (" + std::string(SystemPath(dir / "etc\\bad.cfg").view()) + ", Lines-Angabe)");
}

TEST_F(LoadSettingsTest, DirectoryNamedMivokCfgIsNoSettingsFile) {
  sys.AddDirectory(dir / "MIVOK.CFG");
  sys.AddFile(dir / "cfg/MIVOK.CFG", Config("LINES 4\r\n"));
  sys.env["MIVOKCFG"] = dir / "cfg";
  ASSERT_EQ(Load(), kReturned);
  EXPECT_EQ(settings->lineCount, 4);
}

TEST_F(LoadSettingsTest, ReadOnlyAndLowerCaseNamedFilesAreFound) {
  sys.AddFile(dir / "mivok.cfg", Config("LINES 7\n"), kAttrReadOnly | kAttrArchive);
  ASSERT_EQ(Load(), kReturned);
  EXPECT_EQ(settings->lineCount, 7);
}

// A file that is found but cannot be opened reads as empty: no LINES.
TEST_F(LoadSettingsTest, FoundButUnreadableFileStopsAtLines) {
  sys.plan.FailFrom(Op::kOpen, 1, kErrAccessDenied);
  EXPECT_EQ(LoadWith("[INIT]\r\nLINES 2\r\n"), 99);
}

// ----- Flags -----

TEST_F(LoadSettingsTest, FlagsCompareWholeUpperCasedValues) {
  struct Case {
    std::string value;
    bool noFlag;   // PASSWORD / MAINSESSION: off only for "no"
    bool yesFlag;  // SOMEBYTES: on only for "yes"
  } cases[] = {
      {"no", false, false}, {"No", false, false},
      {"NO", false, false}, {"N", true, false},
      {"0", true, false},   {"FALSE", true, false},
      {"", true, false},    {"yes", true, true},
      {"YES", true, true},  {"Yes", true, true},
      {"Y", true, false},   {"1", true, false},
      {"ON", true, false},  {"no ; comment", false, false},
      {"NOT", true, false},
  };
  for (const auto& c : cases) {
    std::string errorPart = "[ERROR]\r\nPASSWORD " + c.value + "\r\nMAINSESSION " + c.value +
                            "\r\nSOMEBYTES " + c.value + "\r\n";
    ASSERT_EQ(LoadWith(Config(errorPart)), kReturned) << c.value;
    EXPECT_EQ(settings->passwordFlag, c.noFlag) << c.value;
    EXPECT_EQ(settings->mainSessionFlag, c.noFlag) << c.value;
    EXPECT_EQ(settings->someBytesFlag, c.yesFlag) << c.value;
  }
  // No [ERROR] section at all.
  ASSERT_EQ(LoadWith(Config("")), kReturned);
  EXPECT_TRUE(settings->passwordFlag);
  EXPECT_TRUE(settings->mainSessionFlag);
  EXPECT_FALSE(settings->someBytesFlag);
}

// Each flag comes from its own key: values that differ from key to key.
TEST_F(LoadSettingsTest, EachFlagReadsItsOwnKey) {
  struct Case {
    const char *password, *mainSession, *someBytes;
    bool passwordFlag, mainSessionFlag, someBytesFlag;
  } cases[] = {
      {"NO", "YES", "NO", false, true, false},
      {"YES", "NO", "YES", true, false, true},
      {"YES", "YES", "NO", true, true, false},
      {"NO", "NO", "YES", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " " + c.mainSession + " " + c.someBytes);
    ASSERT_EQ(
        LoadWith(Config("[ERROR]\r\nPASSWORD " + std::string(c.password) + "\r\nMAINSESSION " +
                        c.mainSession + "\r\nSOMEBYTES " + c.someBytes + "\r\n")),
        kReturned);
    EXPECT_EQ(settings->passwordFlag, c.passwordFlag);
    EXPECT_EQ(settings->mainSessionFlag, c.mainSessionFlag);
    EXPECT_EQ(settings->someBytesFlag, c.someBytesFlag);
  }
}

TEST_F(LoadSettingsTest, FlagsTakeTheirOwnSectionOnly) {
  ASSERT_EQ(LoadWith(Config("PASSWORD no\r\nSOMEBYTES yes\r\n")), kReturned);
  EXPECT_TRUE(settings->passwordFlag);
  EXPECT_FALSE(settings->someBytesFlag);
}

// ----- LINES -----

TEST_F(LoadSettingsTest, LinesAcceptedValues) {
  struct Case {
    std::string value;
    int count;
  } cases[] = {
      {"3", 3}, {"03", 3},    {"+3", 3}, {"$A", 10}, {"$a", 10}, {"3 ; three lines", 3},
      {"1", 1}, {"100", 100},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(LoadWith(Config("", c.value)), kReturned) << c.value;
    EXPECT_EQ(settings->lineCount, c.count) << c.value;
  }
}

TEST_F(LoadSettingsTest, LinesRefusedWith99InBothPrograms) {
  // Negative and above 100 would run past the 100 log file names.
  // ";" alone is an empty value ("LINES" with nothing after it has no
  // separator and sets nothing).
  const char* values[] = {"3x", "three", ";",     "; none",    "0",  "-1",
                          "-3", "101",   "70000", "$FFFFFFFF", "3 4"};
  for (std::uint8_t mask : {kMivokMask, kMivok2Mask}) {
    for (const char* value : values) {
      std::string cfg = Config("", value);
      EXPECT_EQ(LoadWith(cfg, mask), 99) << int(mask) << " LINES " << value;
      EXPECT_EQ(sys.Row(kLoadRow), "  Lade CFG Einstellungen...");
      EXPECT_EQ(sys.Row(kLoadRow + 1), "");
      EXPECT_EQ(sys.Row(kLoadRow + 2), " Fehler! (MIVOK.CFG, Lines-Angabe)");
      EXPECT_EQ(ConWhereX(sys.console()), 1);
      EXPECT_EQ(ConWhereY(sys.console()), kLoadRow + 4);
    }
  }
  // No LINES line at all.
  EXPECT_EQ(LoadWith(Config("", "")), 99);
}

TEST_F(LoadSettingsTest, LinesCheckedBeforeDirectories) {
  EXPECT_EQ(LoadWith(Config("LOGFILEPATH " + (dir / "nowhere") + "\r\n", "0")), 99);
}

// ----- Log file names -----

TEST_F(LoadSettingsTest, LogFileNames) {
  struct Case {
    std::string pattern;
    int lines;
    std::vector<std::string> names;  // entries 1..lines
  } cases[] = {
      {"LINE%_.LOG", 3, {"LINE1.LOG", "LINE2.LOG", "LINE3.LOG"}},
      {"L%_X%_.LOG", 2, {"L1X%_.LOG", "L2X%_.LOG"}},
      {"%_", 2, {"1", "2"}},
      // One shared log is read once, not once per line.
      {"BINKLEY.LOG", 3, {"BINKLEY.LOG", "", ""}},
      {"", 2, {"", ""}},
  };
  for (const auto& c : cases) {
    std::string cfg =
        Config("LOGFILENAME " + c.pattern + " ; log name\r\n", std::to_string(c.lines));
    ASSERT_EQ(LoadWith(cfg), kReturned) << c.pattern;
    for (int i = 1; i <= c.lines; ++i)
      EXPECT_EQ(settings->logFileNames[i].view(), c.names[i - 1]) << c.pattern << " #" << i;
    for (int i = c.lines + 1; i <= kMaxLogFiles; ++i)
      EXPECT_TRUE(settings->logFileNames[i].empty()) << c.pattern << " #" << i;
  }
}

TEST_F(LoadSettingsTest, MarkerAtTheEndWithTwelveLines) {
  ASSERT_EQ(LoadWith(Config("LOGFILENAME BT%_\r\n", "12")), kReturned);
  for (int i = 1; i <= 12; ++i)
    EXPECT_EQ(settings->logFileNames[i].view(), "BT" + std::to_string(i)) << i;
  EXPECT_TRUE(settings->logFileNames[13].empty());
}

// ----- [LOGS] -----

TEST_F(LoadSettingsTest, LogsSectionKeysLandInTheirEntriesOnly) {
  std::string cfg = Config("") +
                    "[LOGS]\r\nTYPE binkd\r\nLOG1 binkd.log.1\r\nLOG2 /var/log/binkd.log BINKD\r\n"
                    "LOG9 last.log\r\n[INIT]\r\nLOG3 in the wrong section\r\n";
  ASSERT_EQ(LoadWith(cfg), kReturned);
  const auto& v = settings->values;
  EXPECT_EQ(v[kLogType].view(), "binkd");
  EXPECT_EQ(v[kLog1].view(), "binkd.log.1");
  EXPECT_EQ(v[kLog1 + 1].view(), "/var/log/binkd.log BINKD");
  EXPECT_TRUE(v[kLog1 + 2].empty());
  EXPECT_EQ(v[kLog1 + 8].view(), "last.log");
  // Nothing of [LOGS] reaches the keys of [INIT], whose LOGFILENAME and
  // LOGFILEPATH hold "LOG" too.
  EXPECT_EQ(v[kLogFileName].view(), "LINE%_.LOG");
  EXPECT_EQ(v[kLogFilePath].view(), dir / "logs");
  EXPECT_EQ(settings->lineCount, 2);
}

TEST_F(LoadSettingsTest, LinesMayBeLeftOutWhenLogsAreNamed) {
  ASSERT_EQ(LoadWith(Config("[LOGS]\r\nLOG4 binkd.log\r\n", "")), kReturned);
  EXPECT_EQ(settings->lineCount, 0);
  // A LINES given is checked as ever.
  EXPECT_EQ(LoadWith(Config("[LOGS]\r\nLOG4 binkd.log\r\n", "0")), 99);
  // TYPE alone names no log.
  EXPECT_EQ(LoadWith(Config("[LOGS]\r\nTYPE BINKD\r\n", "")), 99);
}

// ----- Directory checks -----

TEST_F(LoadSettingsTest, DirectoryValuesAcceptedOrRefused) {
  sys.AddFile(dir / "plain.txt", "not a directory");
  sys.AddDirectory(dir / ".hidden", kAttrHidden);
  struct Case {
    std::string value;
    bool accepted;
  } cases[] = {
      {"", true},                           // the root of the current drive
      {"D:", true},                         // a drive alone is not looked at
      {"ab", true},                         // one or two characters pass as they are
      {"abc", false},                       // longer: must exist
      {dir / "logs", true},                 // an existing directory
      {dir / "logs" + "\\\\", true},        // with trailing backslashes
      {dir / "logs" + "/", true},           // with the other separator
      {dir / ".hidden", true},              // hidden directories count
      {dir / "nowhere", false},             // does not exist
      {dir / "plain.txt", false},           // a file, no directory
      {dir / "nowhere" + "\\logs", false},  // below a missing directory
  };
  for (std::uint8_t mask : {kMivokMask, kMivok2Mask}) {
    for (const auto& c : cases) {
      EXPECT_EQ(LoadWith(Config("LOGFILEPATH " + c.value + "\r\n"), mask),
                c.accepted ? kReturned : 3)
          << int(mask) << " LOGFILEPATH " << c.value;
      EXPECT_EQ(LoadWith(Config("OUTPATH " + c.value + "\r\n"), mask), c.accepted ? kReturned : 3)
          << int(mask) << " OUTPATH " << c.value;
    }
  }
}

// Where an empty directory is no root (Linux), LOGFILEPATH and OUTPATH must
// be written out; "/" or "\\" is the root.  The line says which is empty.
TEST_F(LoadSettingsTest, EmptyDirectoryIsRefusedWhereItIsNoRoot) {
  sys.emptyPathIsRoot = false;
  struct Case {
    std::string cfg;
    int code;
    std::string message, shown;
  } cases[] = {
      {Config("LOGFILEPATH ; none\r\n"), 3,
       "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (LogFilePath)...",
       "  > LOGFILEPATH ist leer oder fehlt (f\x81r das Wurzelverzeichnis / angeben)"},
      {"[INIT]\r\nLINES 1\r\nLOGFILEPATH " + (dir / "logs") + "\r\n", 3,
       "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (OutPath)...",
       "  > OUTPATH ist leer oder fehlt (f\x81r das Wurzelverzeichnis / angeben)"},
      {Config("LOGFILEPATH \\\r\nOUTPATH /\r\n"), kReturned, "", ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(LoadWith(c.cfg), c.code) << c.cfg;
    if (c.code == kReturned) continue;
    EXPECT_EQ(sys.Row(kLoadRow), c.message);
    EXPECT_EQ(sys.Row(kLoadRow + 1), c.shown);
  }
  // --output-dir stands in for OUTPATH, and is checked as it would be.
  const std::string elsewhere = dir / "elsewhere";
  request.outputDir = elsewhere;
  ASSERT_EQ(LoadWith(Config("")), 3);
  EXPECT_EQ(sys.Row(kLoadRow), "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (--output-dir)...");
  EXPECT_EQ(sys.Row(kLoadRow + 1), "  > " + dir / "elsewhere");
  sys.AddDirectory(dir / "elsewhere");
  ASSERT_EQ(LoadWith(Config("")), kReturned);
  EXPECT_EQ(settings->values[kOutPath].view(), dir / "elsewhere");
}

// The lines not understood follow a stop's message, each with the file and
// its line; a run that goes on keeps them for after its closing line.
TEST_F(LoadSettingsTest, LinesNotUnderstoodAreShownWithAStop) {
  ASSERT_EQ(LoadWith("[INIT]\r\nLINSE 2\r\n[INFO]\r\nLINES 2\r\n"), 99);
  const std::string cfg(SystemPath(dir / "MIVOK.CFG").view());
  EXPECT_EQ(sys.Row(kLoadRow + 2), " Fehler! (MIVOK.CFG, Lines-Angabe)");
  EXPECT_EQ(sys.Row(kLoadRow + 3), "");
  EXPECT_EQ(sys.Row(kLoadRow + 4), "  Hinweis: " + cfg + ":2: LINSE unbekannt (LINES gemeint?)");
  EXPECT_EQ(sys.Row(kLoadRow + 5), "  Hinweis: " + cfg + ":4: LINES geh\x94rt in [INIT]");
  EXPECT_EQ(sys.Row(kLoadRow + 6), "");

  ASSERT_EQ(LoadWith(Config("OUTPAHT x\r\n")), kReturned);
  EXPECT_EQ(sys.Row(kLoadRow + 1), "");  // nothing shown yet
  ASSERT_EQ(settings->lineNotices.count, 1);
  sys.StartScreen(kStartRow);
  EXPECT_EQ(ShowSettingsNotices(sys.console(), *settings), 1);
  EXPECT_EQ(sys.Row(kStartRow), "  Hinweis: " + cfg + ":6: OUTPAHT unbekannt (OUTPATH gemeint?)");
}

// A notice row keeps to 79 columns: a long path is cut in its middle, and
// past the room for notices one row counts the rest.
TEST_F(LoadSettingsTest, NoticeRowsKeepToTheScreen) {
  const std::string deep = dir / std::string(100, 'd');
  std::string cfg = Config("");
  for (int i = 0; i < kMaxLineNotices + 2; ++i) cfg += "NOKEY" + std::to_string(i) + " x\r\n";
  sys.AddFile(deep + "\\MIVOK.CFG", cfg);
  sys.env["MIVOKCFG"] = deep;
  ASSERT_EQ(Load(), kReturned);
  sys.StartScreen(1);
  EXPECT_EQ(ShowSettingsNotices(sys.console(), *settings), kMaxLineNotices + 1);
  const std::string text = ":6: NOKEY0 unbekannt";
  const std::string path(SystemPath(deep + "\\MIVOK.CFG").view());
  const std::size_t room = 79 - 11 - text.size();
  const std::size_t head = (room - 3) / 2;
  EXPECT_EQ(sys.Row(1), "  Hinweis: " + path.substr(0, head) + "..." +
                            path.substr(path.size() - (room - 3 - head)) + text);
  const std::string last = sys.Row(kMaxLineNotices + 1);
  const std::string more = "MIVOK.CFG: 2 weitere Zeilen nicht verstanden";
  ASSERT_GT(last.size(), more.size());
  EXPECT_EQ(last.substr(last.size() - more.size()), more);
  for (int row = 1; row <= kMaxLineNotices + 1; ++row) EXPECT_LE(sys.Row(row).size(), 79u);
}

TEST_F(LoadSettingsTest, RefusedDirectoryMessagesAndOrder) {
  struct Case {
    const char* what;
    std::string extra;
    std::string message;
    std::string shown;
  } cases[] = {
      {"log path", "LOGFILEPATH " + (dir / "nolog") + "\r\n",
       "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (LogFilePath)...", dir / "nolog"},
      {"out path", "OUTPATH " + (dir / "noout") + "\r\n",
       "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (OutPath)...", dir / "noout"},
      {"both: the log path is tested first",
       "OUTPATH " + (dir / "noout") + "\r\nLOGFILEPATH " + (dir / "nolog") + "\r\n",
       "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (LogFilePath)...", dir / "nolog"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(LoadWith(Config(c.extra)), 3) << c.what;
    // The message goes over the load row.
    EXPECT_EQ(sys.Row(kLoadRow), c.message) << c.what;
    EXPECT_EQ(sys.Row(kLoadRow + 1), "  > " + c.shown) << c.what;
    EXPECT_EQ(sys.Row(kLoadRow + 2), "");
    EXPECT_EQ(ConWhereX(sys.console()), 1);
    EXPECT_EQ(ConWhereY(sys.console()), kLoadRow + 3);
    EXPECT_EQ(sys.console().attr & 0x0F, 7);
  }
}

TEST_F(LoadSettingsTest, LongDirectoryValueIsShownCutTo74) {
  std::string value = dir / std::string(120, 'd');  // longer than 74 in any case
  ASSERT_EQ(LoadWith(Config("OUTPATH " + value + "\\\r\n")), 3);
  // The value as read, before the backslash is added, cut to 74.
  EXPECT_EQ(sys.Row(kLoadRow + 1), "  > " + value.substr(0, 74));
}

// ----- Today's stamp and the screen on success -----

TEST_F(LoadSettingsTest, TodayStamp) {
  struct Case {
    Date date;
    std::string stamp;
  } cases[] = {
      {{2026, 3, 5}, "05 Mar"},   {{2026, 12, 20}, "20 Dec"}, {{2027, 1, 1}, "01 Jan"},
      {{2026, 10, 31}, "31 Oct"}, {{2028, 2, 29}, "29 Feb"},
  };
  for (const auto& c : cases) {
    sys.today = c.date;
    ASSERT_EQ(LoadWith(Config("")), kReturned);
    EXPECT_EQ(settings->todayStamp.view(), c.stamp);
  }
}

// The stamp of another day is built from that day exactly as from today's.
TEST_F(LoadSettingsTest, StampOfTheReportDay) {
  sys.today = {2027, 1, 1};
  reportDay.kind = ReportDay::kYesterday;
  ASSERT_EQ(LoadWith(Config("")), kReturned);
  EXPECT_EQ(settings->todayStamp.view(), "31 Dec");
  reportDay.kind = ReportDay::kGiven;
  reportDay.date = {2025, 3, 5};
  ASSERT_EQ(LoadWith(Config("")), kReturned);
  EXPECT_EQ(settings->todayStamp.view(), "05 Mar");
}

TEST_F(LoadSettingsTest, SuccessLeavesCursorAtTheLoadRow) {
  ASSERT_EQ(LoadWith(Config("")), kReturned);
  EXPECT_EQ(sys.Row(kStartRow), "");  // the line feed passes over it
  EXPECT_EQ(sys.Row(kLoadRow), "  Lade CFG Einstellungen...");
  EXPECT_EQ(sys.Row(kLoadRow + 1), "");
  EXPECT_EQ(ConWhereX(sys.console()), 1);
  EXPECT_EQ(ConWhereY(sys.console()), kLoadRow);
}

TEST_F(LoadSettingsTest, SettingsValuesLandInTheirEntries) {
  std::string cfg = Config("INFNAME IN.BBS\r\nOUTFNAME OUT.BBS\r\n") +
                    "[INFO]\r\nBBSNAME The Old Mill\r\n[DESCRIPTIONS]\r\nOUTINFO Ausgehend\r\n"
                    "ININFO Eingehend\r\nSTART Start\r\nSYSTEM System\r\nNUMBER Nummer\r\n"
                    "BPS Bps\r\nSENT Gesendet\r\nRECV Empfangen\r\n";
  ASSERT_EQ(LoadWith(cfg), kReturned);
  const auto& v = settings->values;
  EXPECT_EQ(v[kLogFileName].view(), "LINE%_.LOG");
  EXPECT_EQ(v[kLogFilePath].view(), dir / "logs");
  EXPECT_EQ(v[kBbsName].view(), "The Old Mill");
  EXPECT_EQ(v[kOutPath].view(), dir / "out");
  EXPECT_EQ(v[kLines].view(), "2");
  EXPECT_EQ(v[kInfName].view(), "IN.BBS");
  EXPECT_EQ(v[kOutfName].view(), "OUT.BBS");
  EXPECT_EQ(v[kOutInfo].view(), "Ausgehend");
  EXPECT_EQ(v[kInInfo].view(), "Eingehend");
  EXPECT_EQ(v[kStartHeading].view(), "Start");
  EXPECT_EQ(v[kSystemHeading].view(), "System");
  EXPECT_EQ(v[kNumberHeading].view(), "Nummer");
  EXPECT_EQ(v[kBpsHeading].view(), "Bps");
  EXPECT_EQ(v[kSentHeading].view(), "Gesendet");
  EXPECT_EQ(v[kRecvHeading].view(), "Empfangen");
}

}  // namespace
}  // namespace mivok

namespace mivok {
namespace {

// ----- [HISTORY] -----

TEST_F(LoadSettingsTest, HistoryIsOnWithADatabaseAndEachKeySetsItsOwnEntry) {
  const std::string history =
      "[HISTORY]\r\nDATABASE  hist\\mivok.db \r\nWEEKFILE WEEK.AVT\r\nMONTHFILE MONTH.AVT\r\n"
      "SILENTDAYS 14\r\nTIMEOUT 3\r\nWEEKINFO Woche\r\nMONTHINFO Monat\r\nLINKINFO Links\r\n"
      "DAYINFO Tage\r\nHOURINFO Stunden\r\nSILENTINFO Still\r\n";
  ASSERT_EQ(LoadWith(Config("") + history), kReturned);
  const auto& v = settings->values;
  EXPECT_TRUE(settings->history);
  EXPECT_EQ(v[kDatabase].view(), "hist\\mivok.db");
  EXPECT_EQ(v[kWeekFile].view(), "WEEK.AVT");
  EXPECT_EQ(v[kMonthFile].view(), "MONTH.AVT");
  EXPECT_EQ(settings->silentDays, 14);
  EXPECT_EQ(settings->historyWait, 3);
  EXPECT_EQ(v[kWeekInfo].view(), "Woche");
  EXPECT_EQ(v[kMonthInfo].view(), "Monat");
  EXPECT_EQ(v[kLinkInfo].view(), "Links");
  EXPECT_EQ(v[kDayInfo].view(), "Tage");
  EXPECT_EQ(v[kHourInfo].view(), "Stunden");
  EXPECT_EQ(v[kSilentInfo].view(), "Still");
}

TEST_F(LoadSettingsTest, WithoutADatabaseThereIsNoHistory) {
  const struct {
    const char* what;
    std::string extra;
  } cases[] = {{"no section", ""},
               {"no DATABASE", "[HISTORY]\r\nWEEKFILE WEEK.AVT\r\n"},
               {"an empty one", "[HISTORY]\r\nDATABASE   ; none yet\r\n"},
               {"in another section", "[FORMATS]\r\nDATABASE h.db\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(LoadWith(Config(c.extra)), kReturned);
    EXPECT_FALSE(settings->history);
    EXPECT_EQ(settings->silentDays, 0);
    EXPECT_EQ(settings->historyWait, 10);
  }
}

// ----- LANGUAGE -----

// LANGUAGE speaks from the moment the file is read: the load row is written
// again, the caller hears of the change once, and a message after it
// follows; the same language, or one unknown, changes nothing.
TEST_F(LoadSettingsTest, LanguageTakesOverOnceTheFileIsRead) {
  const struct {
    Language locale;
    const char* value;
    Language shown;
    bool given, unknown;
    int changes;
    const char* loadRow;
  } cases[] = {
      {Language::kGerman, "EN", Language::kEnglish, true, false, 1, "  Loading CFG settings..."},
      {Language::kGerman, "  en ; yes", Language::kEnglish, true, false, 1,
       "  Loading CFG settings..."},
      {Language::kEnglish, "de", Language::kGerman, true, false, 1, "  Lade CFG Einstellungen..."},
      {Language::kGerman, "DE", Language::kGerman, true, false, 0, "  Lade CFG Einstellungen..."},
      {Language::kEnglish, "EN", Language::kEnglish, true, false, 0, "  Loading CFG settings..."},
      {Language::kEnglish, "FR", Language::kEnglish, false, true, 0, "  Loading CFG settings..."},
      {Language::kGerman, "ENGLISH", Language::kGerman, false, true, 0,
       "  Lade CFG Einstellungen..."},
      {Language::kEnglish, "", Language::kEnglish, false, false, 0, "  Loading CFG settings..."},
  };
  request.languageChanged = [](void* context) { ++*static_cast<int*>(context); };
  request.context = &changes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    changes = 0;
    sys.console().language = c.locale;
    // A LINES of 0 stops the run after the file was read.
    EXPECT_EQ(LoadWith(Config(std::string("LANGUAGE ") + c.value + "\r\n", "0")), 99);
    EXPECT_EQ(sys.console().language, c.shown);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(sys.Row(kLoadRow), c.loadRow);
    EXPECT_EQ(sys.Row(kLoadRow + 2), c.shown == Language::kEnglish
                                         ? " Error! (MIVOK.CFG, Lines setting)"
                                         : " Fehler! (MIVOK.CFG, Lines-Angabe)");
    ASSERT_EQ(LoadWith(Config(std::string("LANGUAGE ") + c.value + "\r\n")), kReturned);
    EXPECT_EQ(settings->languageGiven, c.given);
    EXPECT_EQ(settings->languageUnknown, c.unknown);
    if (c.given) {
      EXPECT_EQ(settings->language, c.shown);
    }
    sys.console().language = c.locale;
    EXPECT_EQ(ShowSettingsNotices(sys.console(), *settings), c.unknown ? 1 : 0);
  }
}

TEST_F(LoadSettingsTest, AnUnknownLanguageIsNamedInTheConsolesLanguage) {
  ASSERT_EQ(LoadWith(Config("LANGUAGE Klingonisch\r\n[INFO]\r\nLINES 2\r\n")), kReturned);
  for (Language language : {Language::kGerman, Language::kEnglish}) {
    sys.StartScreen(1);
    sys.console().language = language;
    EXPECT_EQ(ShowSettingsNotices(sys.console(), *settings), 2);
    const std::string path(SystemPath(dir / "MIVOK.CFG").view());
    if (language == Language::kGerman) {
      EXPECT_EQ(sys.Row(1), "  Hinweis: " + path + ":8: LINES geh\x94rt in [INIT]");
      EXPECT_EQ(sys.Row(2), "  Hinweis: " + path + ": LANGUAGE Klingonisch unbekannt (DE oder EN)");
    } else {
      EXPECT_EQ(sys.Row(1), "  Note: " + path + ":8: LINES belongs in [INIT]");
      EXPECT_EQ(sys.Row(2), "  Note: " + path + ": LANGUAGE Klingonisch unknown (DE or EN)");
    }
  }
}

}  // namespace
}  // namespace mivok

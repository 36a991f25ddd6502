// The settings file reader on small files: matching of sections and keys,
// values and comments, line ends and the file's end.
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

// The directory of the settings files.
struct CfgDir {
  // Returned by value, without a trailing backslash; operator/ puts in the one that joins a file
  // name.
  std::string path() const { return "C:\\BBS"; }
  // dir / "test.cfg" gives C:\BBS\test.cfg, an absolute path, so the cases do not depend on a
  // current directory.
  std::string operator/(const std::string& name) const { return path() + "\\" + name; }
};

// One row of the caller's tables. It stays an aggregate so that the cases can write it as {"INIT",
// "LINES"}.
struct Entry {
  std::string section, key;
};

// Parallel tables for the reader, more entries than any case uses.
struct Tables {
  // ReadPath fills the tables without checking this bound, so a case with more than 32 entries
  // would write past them. The longest list in use, kProgramEntries, has seven.
  static constexpr int kEntries = 32;
  // Index i in the three arrays is one entry. The reader upper-cases sections and keys in place
  // and writes only values from the file.
  Str sections[kEntries];
  Str keys[kEntries];
  Str values[kEntries];
};

// Both Read and Notices store their bytes under one file name and go through ReadPath, which fills
// the tables, runs the reader and copies the values out. The tables and notices are members, so a
// test can still look at them after the call; gtest builds a new fixture for each test, but the
// cases looped over within one test share it.
class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() { sys.AddDirectory(dir.path()); }

  // Reads `bytes` as a settings file with the given entries; returns the values.
  std::vector<std::string> Read(const std::string& bytes, const std::vector<Entry>& entries) {
    // The same name serves every case of a loop, which therefore relies on the new bytes taking
    // the place of the earlier ones.
    sys.AddFile(dir / "test.cfg", bytes);
    return ReadPath(dir / "test.cfg", entries);
  }

  // The lines that set nothing, each as "line fault word -> entry" (entry
  // -1: none meant).
  std::vector<std::string> Notices(const std::string& bytes, const std::vector<Entry>& entries) {
    sys.AddFile(dir / "test.cfg", bytes);
    // The reader appends at notices.count and resets the notices only before a second, converting
    // pass. Without this line, the notices of one case would show up again in the next.
    notices = LineNotices{};
    ReadPath(dir / "test.cfg", entries, &notices);
    // Indexed below by the number of the LineFault, so the names must stand in the order of that
    // enumeration; a new fault needs its name here too, or the lookup runs past the array.
    static const char* const kFaults[] = {"unknown-section", "not-a-header", "unknown-key",
                                          "outside-section", "tab-in-key"};
    std::vector<std::string> out;
    // Only the first count items are filled. Faults beyond the room are not listed here but
    // counted in notices.more, which the tests check separately.
    for (int i = 0; i < notices.count; ++i) {
      const LineNotice& n = notices.items[i];
      out.push_back(std::to_string(n.line) + " " + kFaults[static_cast<int>(n.fault)] + " " +
                    std::string(n.word.view()) + " -> " + std::to_string(n.entry));
    }
    return out;
  }

  // Needs at least one entry: the last index is passed as size() - 1, and an empty list would wrap
  // round to 65535. With lineNotices left null the reader sets values just the same but reports no
  // lines.
  std::vector<std::string> ReadPath(const std::string& path, const std::vector<Entry>& entries,
                                    LineNotices* lineNotices = nullptr) {
    // Names are copied in afresh for every read, because the previous one left them in upper case
    // and perhaps belonged to another case.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      t.sections[i] = entries[i].section;
      t.keys[i] = entries[i].key;
      // The reader clears the values once the file is open, so "stale" in a result means that the
      // open failed.
      t.values[i] = "stale";  // must not survive a successful read
    }
    ReadSettingsFile(*file, sys, stop, path, t.sections, t.keys, t.values,
                     static_cast<std::uint16_t>(entries.size() - 1), " ", lineNotices);
    // Copies, since the next read overwrites the tables the views point into.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < entries.size(); ++i) out.emplace_back(t.values[i].view());
    return out;
  }

  CfgDir dir;
  MemoryPlatform sys;
  // Takes the address of sys, which is declared first and so is constructed before it and
  // destroyed after it.
  ErrorStop stop{&sys};
  // One file object serves all reads of a test; the reader closes it at the end of each pass, so
  // it can be opened again.
  std::unique_ptr<TextFile> file = std::make_unique<TextFile>();
  Tables t;
  // A member rather than a local of Notices, so that the tests can check notices.more after the
  // call.
  LineNotices notices;
};

// values holds one expected string per entry, in the same order; an entry that no line sets is
// expected as "".
struct ReaderCase {
  const char* what;
  std::string file;
  std::vector<Entry> entries;
  std::vector<std::string> values;
};

TEST_F(SettingsFileTest, MatchesSectionsKeysAndValues) {
  const std::string longValue(247, 'x');
  // Some literals are split after a hex escape because the letter that follows, as in "\xE1" "e]",
  // is itself a hex digit and would be taken into the escape. The two tab cases that read "as
  // always" turn on the first blank: in "BBSNAME<tab>The Old Mill" it follows "The", so the line's
  // key is "BBSNAME<tab>THE", which still holds BBSNAME, and the value is "Old Mill". Only a line
  // that sets nothing this way is tried again with the tab as separator.
  const ReaderCase cases[] = {
      {"mixed case in file and caller; value keeps its case",
       "[init]\r\nLines 4\r\n[Info]\r\nbbsName My Box\r\n",
       {{"INIT", "LINES"}, {"info", "BbsName"}},
       {"4", "My Box"}},
      {"umlauts compare without case",
       "[gr\x81\xE1"
       "e]\r\nK\x94ln Dom\r\n",
       {{"GR\x9A\xE1"
         "E",
         "K\x99LN"}},
       {"Dom"}},
      {"value part only a comment", "[INIT]\r\nLINES ; none yet\r\n", {{"INIT", "LINES"}}, {""}},
      {"inner blanks kept, outer blanks dropped",
       "  [INFO]  \r\n   BBSNAME    The  Old Mill BBS    ; name\r\n",
       {{"INFO", "BBSNAME"}},
       {"The  Old Mill BBS"}},
      {"same key twice: the later line wins",
       "[INIT]\r\nLINES 2\r\nLINES 5\r\n",
       {{"INIT", "LINES"}},
       {"5"}},
      {"same key in two sections",
       "[A]\r\nKEY one\r\n[B]\r\nKEY two\r\n",
       {{"A", "KEY"}, {"B", "KEY"}, {"C", "KEY"}},
       {"one", "two", ""}},
      {"a blank before the bracket names another section",
       "[INIT ]\r\nLINES 4\r\n",
       {{"INIT", "LINES"}, {"INIT ", "LINES"}},
       {"", "4"}},
      {"a header followed by a comment is no header",
       "[INIT]\r\nLINES 1\r\n[INFO] ; the info part\r\nLINES 7\r\n",
       {{"INIT", "LINES"}, {"INFO", "LINES"}},
       {"7", ""}},
      {"a tab between key and value counts as a blank",
       "[INIT]\r\nLINES 2\r\nLINES\t4\r\n",
       {{"INIT", "LINES"}},
       {"4"}},
      {"tabs around a value after a tab go, up to its comment",
       "[INIT]\r\nLINES\t\t4\t;four\r\nINFNAME\tIN.BBS\t\r\n",
       {{"INIT", "LINES"}, {"INIT", "INFNAME"}},
       {"4", "IN.BBS"}},
      {"a tab line whose key with the tab matches reads as it always has",
       "[INIT]\r\nLINES\t \t4\t; four\r\n",
       {{"INIT", "LINES"}},
       {"\t4\t"}},
      {"a line that sets something with a blank reads as it always has",
       "[INFO]\r\nBBSNAME\tThe Old Mill\r\n",
       {{"INFO", "BBSNAME"}},
       {"Old Mill"}},
      {"a tab line of another section sets nothing",
       "[INFO]\r\nLINES\t4\r\n",
       {{"INIT", "LINES"}},
       {""}},
      {"a tab before the comment stays in the value",
       "[INIT]\r\nLINES 4\t; four\r\n",
       {{"INIT", "LINES"}},
       {"4\t"}},
      {"key lines before any section belong to the empty section",
       "LINES 9\r\n[INIT]\r\n",
       {{"", "LINES"}, {"INIT", "LINES"}},
       {"9", ""}},
      {"\"[]\" makes the section empty again",
       "[INIT]\r\n[]\r\nLINES 2\r\n",
       {{"", "LINES"}, {"INIT", "LINES"}},
       {"2", ""}},
      {"the entry's key need only occur in the line's key; one line sets several entries",
       "[D]\r\nMAXLINES 6\r\nLINE 8\r\nOUTINFO Title\r\n",
       {{"D", "LINES"}, {"D", "INFO"}, {"D", "OUTINFO"}, {"D", ""}},
       {"6", "Title", "Title", ""}},
      {"comment lines",
       "[INIT]\r\nLINES 1\r\n-- LINES 2\r\n// LINES 3\r\n%LINES 4\r\n   ; LINES 5\r\n",
       {{"INIT", "LINES"}},
       {"1"}},
      {"comment marks later in a line are part of the value",
       "[INIT]\r\nLINES 5 -- five // %\r\n",
       {{"INIT", "LINES"}},
       {"5 -- five // %"}},
      {"only the first 255 characters of a line count, the rest is no new line",
       "[INFO]\r\nBBSNAME " + longValue + "LINES 8\r\nSYSOP me\r\n",
       {{"INFO", "BBSNAME"}, {"INFO", "LINES"}, {"INFO", "SYSOP"}},
       {longValue, "", "me"}},
      {"0x1A ends the file, text before it on its line counts",
       "[INIT]\r\nLINES 3\r\nINFNAME in\x1AOUTFNAME out\r\nLINES 9\r\n",
       {{"INIT", "LINES"}, {"INIT", "INFNAME"}, {"INIT", "OUTFNAME"}},
       {"3", "in", ""}},
      {"empty lines and blank lines set nothing",
       "\r\n   \r\n[INIT]\r\n\r\nLINES 3\r\n  \r\n",
       {{"INIT", "LINES"}},
       {"3"}},
      {"a last line without a line end counts", "[INIT]\r\nLINES 3", {{"INIT", "LINES"}}, {"3"}},
  };
  // EXPECT rather than ASSERT, so that one failing case does not hide those after it; c.what tells
  // which one failed.
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.file, c.entries), c.values) << c.what;
  }
}

TEST_F(SettingsFileTest, LineEndsCrLfLoneCrAndLoneLf) {
  // A Unix editor's file reads like a DOS one.
  for (const char* eol : {"\r\n", "\r", "\n"}) {
    std::string e(eol);
    // Two sections, so that a line end that is not recognised would spoil the headers as well as
    // the values.
    std::string file = "[INIT]" + e + "LINES 3" + e + "[INFO]" + e + "BBSNAME Box" + e;
    EXPECT_EQ(Read(file, {{"INIT", "LINES"}, {"INFO", "BBSNAME"}}),
              (std::vector<std::string>{"3", "Box"}))
        << "line end length " << e.size();
  }
}

// Upper-casing and clearing happen after the open and before the first line is read, so even a
// file without lines shows both. Having no character beyond ASCII, it is not read a second time.
TEST_F(SettingsFileTest, EmptyFileEmptiesValuesAndUpperCasesNames) {
  EXPECT_EQ(Read("", {{"init", "lines"}, {"Info", "bbsname"}}), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(t.sections[0].view(), "INIT");
  EXPECT_EQ(t.keys[0].view(), "LINES");
  EXPECT_EQ(t.sections[1].view(), "INFO");
  EXPECT_EQ(t.keys[1].view(), "BBSNAME");
}

// A failed open returns before anything is changed: the names keep their lower case and the values
// stay "stale".
TEST_F(SettingsFileTest, FileThatCannotBeOpenedLeavesTablesUntouched) {
  for (const std::string& path : {dir / "missing.cfg", dir.path()}) {
    EXPECT_EQ(ReadPath(path, {{"init", "lines"}}), (std::vector<std::string>{"stale"})) << path;
    EXPECT_EQ(t.sections[0].view(), "init");
    EXPECT_EQ(t.keys[0].view(), "lines");
  }
}

// The last index is inclusive: 0 means one entry. Entry 1 carries the same names as entry 0, so if
// the reader went one too far, its value would turn into "3" and its names into upper case.
// ReadPath cannot show this, as it always passes the full list.
TEST_F(SettingsFileTest, OnlyEntriesUpToLastIndexAreTouched) {
  sys.AddFile(dir / "test.cfg", "[INIT]\r\nLINES 3\r\n");
  t.sections[0] = "init";
  t.keys[0] = "lines";
  t.sections[1] = "init";
  t.keys[1] = "lines";
  t.values[1] = "keep";
  ReadSettingsFile(*file, sys, stop, dir / "test.cfg", t.sections, t.keys, t.values, 0, " ");
  EXPECT_EQ(t.values[0].view(), "3");
  EXPECT_EQ(t.values[1].view(), "keep");
  EXPECT_EQ(t.sections[1].view(), "init");
}

// A file as a Linux editor writes it: UTF-8, perhaps with a byte order mark.
// Every character of it that code page 437 has turns into that byte; a file
// that is not UTF-8 all through, or holds a character code page 437 lacks,
// stays as it is, byte for byte.
TEST_F(SettingsFileTest, Utf8FileIsReadAsCodePage437) {
  // These three bytes are no form in the code page table, so anywhere but at the start of the file
  // they count as a foreign character and prevent the conversion.
  const std::string bom = "\xEF\xBB\xBF";
  const std::string muehleUtf8 = "Die M\xC3\xBChle";  // u with diaeresis: C3 BC
  const std::string muehle437 = "Die M\x81hle";       // ... and 0x81 in code page 437
  const std::string euro = "\xE2\x82\xAC";            // U+20AC, not in code page 437
  // A line that the reader cuts at 255 characters inside a three-byte frame
  // line (U+2550): "BBSNAME ", 81 of them, "xy", then the one that is cut.
  const std::string frameUtf8 = "\xE2\x95\x90";
  // 8 bytes of key and blank, 81 times 3 for the frame lines and 2 for "xy" make 253. The next
  // frame line takes bytes 254 to 256, so the cut at 255 leaves its first two. Without "xy" it
  // would end at 254 and survive whole.
  std::string longLine = "BBSNAME ";
  for (int i = 0; i < 81; ++i) longLine += frameUtf8;
  longLine += "xy";
  // If the length shifts, the cut no longer falls inside a character and the case below would
  // prove nothing, so the test stops here.
  ASSERT_EQ(longLine.size(), 253u);  // the next frame line is cut after two of its bytes
  longLine += frameUtf8 + "zz";
  // The two leftover bytes vanish and "zz" lies past the cut, which leaves 81 converted bytes and
  // "xy".
  const std::string cutLine437 = std::string(81, '\xCD') + "xy";

  const std::vector<Entry> info = {{"INFO", "BBSNAME"}};
  // A file is converted only if it holds a multi-byte form from the table and no other byte beyond
  // ASCII. The second condition covers every line, so a case can put the offending byte in a
  // comment or under a key that has no entry, and the expected BBSNAME then shows the unconverted
  // bytes.
  const ReaderCase cases[] = {
      {"pure ASCII stays as it is", "[INFO]\r\nBBSNAME Old Mill\r\n", info, {"Old Mill"}},
      {"umlauts, sharp s, pound sign, frame line and no-break space",
       "[INFO]\r\nBBSNAME " + muehleUtf8 +
           " \xC3\x96hringen \xC3\x9F \xC2\xA3 \xE2\x95\x90\xC2\xA0!\r\n",
       info,
       {muehle437 + " \x99hringen \xE1 \x9C \xCD\xFF!"}},
      {"a character beyond code page 437 keeps the whole file as it is",
       "[INFO]\r\nBBSNAME " + muehleUtf8 + " " + euro + "\r\n",
       info,
       {muehleUtf8 + " " + euro}},
      {"... also when it stands in a comment",
       "; Preis: 5 " + euro + "\r\n[INFO]\r\nBBSNAME " + muehleUtf8 + "\r\n",
       info,
       {muehleUtf8}},
      {"the pictures of control bytes are no characters of the file",
       "[INFO]\r\nBBSNAME " + muehleUtf8 + " \xE2\x98\xBA\r\n",
       info,
       {muehleUtf8 + " \xE2\x98\xBA"}},
      {"a code page 437 file stays as it is",
       "[INFO]\r\nBBSNAME " + muehle437 + " \x84\x94\r\n",
       info,
       {muehle437 + " \x84\x94"}},
      {"a stray byte beside good UTF-8 keeps the file as it is",
       "[INFO]\r\nBBSNAME " + muehleUtf8 + "\r\nSYSOP J\xF6rg\r\n",
       info,
       {muehleUtf8}},
      {"an overlong form (u with diaeresis in three bytes) is no UTF-8",
       "[INFO]\r\nBBSNAME " + muehleUtf8 + " \xE0\x83\xBC\r\n",
       info,
       {muehleUtf8 + " \xE0\x83\xBC"}},
      {"a form cut short inside the line is no UTF-8",
       "[INFO]\r\nBBSNAME " + muehleUtf8 + " M\xC3hle\r\n",
       info,
       {muehleUtf8 + " M\xC3hle"}},
      {"a form cut short by the line's end is no UTF-8",
       "[INFO]\r\nBBSNAME " + muehleUtf8 + " M\xC3\r\n",
       info,
       {muehleUtf8 + " M\xC3"}},
      {"a form cut by the reader's 255 characters goes, the file is still UTF-8",
       "[INFO]\r\n" + longLine + "\r\nSYSOP " + muehleUtf8 + "\r\n",
       {{"INFO", "BBSNAME"}, {"INFO", "SYSOP"}},
       {cutLine437, muehle437}},
      {"a byte order mark goes: the first line is a header",
       bom + "[INFO]\r\nBBSNAME " + muehleUtf8 + "\r\n",
       info,
       {muehle437}},
      {"... also before pure ASCII", bom + "[INFO]\r\nBBSNAME Old Mill\r\n", info, {"Old Mill"}},
      {"... and before a file that stays as it is",
       bom + "[INFO]\r\nBBSNAME " + muehleUtf8 + " " + euro + "\r\n",
       info,
       {muehleUtf8 + " " + euro}},
      {"a byte order mark later in the file is a character code page 437 lacks",
       "[INFO]\r\nBBSNAME " + muehleUtf8 + bom + "\r\n",
       info,
       {muehleUtf8 + bom}},
      {"sections and keys with umlauts match after the conversion",
       "[gr\xC3\xBC\xC3\x9F"
       "e]\r\nK\xC3\xB6ln Dom\r\n",
       {{"GR\x9A\xE1"
         "E",
         "K\x99LN"}},
       {"Dom"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.file, c.entries), c.values) << c.what;
  }
}

// The program's own sections and keys, in a few entries.
const std::vector<Entry> kProgramEntries = {
    {"INIT", "LOGFILEPATH"}, {"INIT", "OUTPATH"}, {"INIT", "LINES"},     {"INFO", "BBSNAME"},
    {"DESCRIPTIONS", "BPS"}, {"FORMATS", "HTML"}, {"ERROR", "PASSWORD"},
};

// The number after the arrow is an index into kProgramEntries, so reordering that list changes the
// expectations. Names of up to four letters allow one edit, longer ones two, and a swap of
// neighbours counts as one: BSP is one swap from BPS and yields 4, whereas BXX needs two changes
// and yields -1.
TEST_F(SettingsFileTest, LinesThatSetNothingAreNamedWithTheEntryMeant) {
  struct Case {
    const char* what;
    std::string file;
    // The expected lines in the format that the fixture's Notices builds, in file order.
    std::vector<std::string> notices;
  } cases[] = {
      {"known keys, comments, empty lines, a key a longer key holds: nothing to say",
       "; settings\r\n\r\n[init]\r\nOutPath /out\r\nMAXLINES 4\r\n[INFO]\r\nBBSNAME x\r\n",
       {}},
      {"a misspelt key, letters swapped",
       "[INIT]\r\nOUTPAHT /out\r\n",
       {"2 unknown-key OUTPAHT -> 1"}},
      {"the key as written, its line counted with comments and empty lines",
       "; x\r\n\r\n[INIT]\r\n  logfilepth /logs ; where\r\n",
       {"4 unknown-key logfilepth -> 0"}},
      {"a short key allows one slip only",
       "[DESCRIPTIONS]\r\nBSP Speed\r\nBXX y\r\n",
       {"2 unknown-key BSP -> 4", "3 unknown-key BXX -> -1"}},
      {"nothing near", "[INIT]\r\nSYSOP Egon\r\n", {"2 unknown-key SYSOP -> -1"}},
      {"a key in another section's place",
       "[INFO]\r\nLINES 4\r\n",
       {"2 outside-section LINES -> 2"}},
      {"keys before any header (no [INIT] line)",
       "LOGFILEPATH /logs\r\nOUTPAT /out\r\n",
       {"1 outside-section LOGFILEPATH -> 0", "2 unknown-key OUTPAT -> 1"}},
      {"an unknown section once; its lines say nothing more",
       "[INTI]\r\nLINES 4\r\nFOO bar\r\n[Formats]\r\nHTML yes\r\n",
       {"1 unknown-section [INTI] -> 0"}},
      {"an empty section header names no section; its keys are outside theirs",
       "[]\r\nLINES 4\r\n",
       {"1 unknown-section [] -> -1", "2 outside-section LINES -> 2"}},
      {"a header with text after it",
       "[INIT]\r\n[ERROR] ; errors\r\nPASSWORD no\r\n",
       {"2 not-a-header [ERROR] -> -1", "3 outside-section PASSWORD -> 6"}},
      {"a known key with nothing after it is an empty value, as meant",
       "[INIT]\r\nOUTPATH\r\nLINES;4\r\n",
       {}},
      {"a tab line that sets its key is understood", "[INIT]\r\nLINES\t4\r\n", {}},
      {"a tab line of an unknown key", "[INIT]\r\nLINSE\t4\r\n", {"2 unknown-key LINSE -> 2"}},
      {"a line read up to its blank though a tab came first",
       "[INFO]\r\nBBSNAME\tDie Alte Muehle\r\n",
       {"2 tab-in-key BBSNAME -> -1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Notices(c.file, kProgramEntries), c.notices) << c.what;
    // Refers to the fixture's notices, just filled by the call above; zero shows that the list
    // compared there was complete.
    EXPECT_EQ(notices.more, 0) << c.what;
  }
}

TEST_F(SettingsFileTest, NoticesPastTheRoomAreCounted) {
  std::string cfg = "[INIT]\r\n";
  // The running number makes each key distinct, so the check below can tell which notice was the
  // last one kept. Key number i stands on line i + 2, after the header.
  for (int i = 0; i < kMaxLineNotices + 3; ++i) cfg += "NOKEY" + std::to_string(i) + " x\r\n";
  std::vector<std::string> shown = Notices(cfg, kProgramEntries);
  // ASSERT, because back() on an empty vector would be undefined.
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kMaxLineNotices));
  // The first notices are kept and later ones only counted: the last kept key has the number
  // kMaxLineNotices - 1 and so stands on line kMaxLineNotices + 1.
  EXPECT_EQ(shown.back(), std::to_string(kMaxLineNotices + 1) + " unknown-key NOKEY" +
                              std::to_string(kMaxLineNotices - 1) + " -> -1");
  EXPECT_EQ(notices.more, 3);
}

// A UTF-8 file is read twice; its notices are those of one reading.
TEST_F(SettingsFileTest, Utf8FileGivesItsNoticesOnce) {
  // The first pass already notes SYSOP, then finds the file to be UTF-8. The reader empties the
  // notices before the converting pass; otherwise the same line would be listed twice. Line
  // numbers start again with each pass, hence 3.
  EXPECT_EQ(Notices("[INFO]\r\nBBSNAME M\xC3\xBChle\r\nSYSOP x\r\n", kProgramEntries),
            (std::vector<std::string>{"3 unknown-key SYSOP -> -1"}));
}

// A disk that fails in the middle of the file.
TEST_F(SettingsFileTest, ReadFailureEndsTheRunWithTheErrorNumber) {
  sys.AddFile(dir / "test.cfg", "[INIT]\r\nLINES 3\r\n");
  // It is the read that fails, not the open: a failed open would return quietly, while a failed
  // read goes to RuntimeErrorStop.
  sys.plan.Fail(Op::kRead, 1, kErrDiskRead);
  t.sections[0] = "INIT";
  t.keys[0] = "LINES";
  // The call is wrapped because the reader does not return normally here; EndCode hands back the
  // code with which the run ended.
  EXPECT_EQ(test::EndCode([&] {
              ReadSettingsFile(*file, sys, stop, dir / "test.cfg", t.sections, t.keys, t.values, 0,
                               " ");
            }),
            kErrDiskRead);
  // The number must also reach the screen, not just the exit code; the row's text is printed if it
  // is not found there.
  EXPECT_NE(sys.Row(1).find("100"), std::string::npos) << sys.Row(1);
}

}  // namespace
}  // namespace mivok

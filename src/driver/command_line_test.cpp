// The command line: what each argument list asks for, and the usage text.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mivok {
namespace {

// Checks what ParseCommandLine makes of an argument list, and how the problem and usage texts read
// in German and in English. Parse puts a program name in front of the arguments and hands over the
// CommandLine; the table tests parse once per row and language and compare the fields. The
// arguments are gone when Parse returns, while the tests go on to read paths and problem text, so
// a result must not point into argv. Nor does a null follow the last argv entry: the parser has to
// go by argc.
CommandLine Parse(std::vector<std::string> args, Language language = Language::kGerman) {
  // Entry 0 is not judged as an argument: an empty list gives argc 1 and asks for a plain run,
  // though a stray word further on is wrong use.
  std::vector<const char*> argv = {"mivok"};
  // By reference, as c_str() must point into args itself; a copy made for the loop would die with
  // each turn and leave argv dangling.
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), language);
}

// One argument list and what must come of it. The fields besides the command are checked for wrong
// use too, so they pin how much of a bad list still takes effect.
struct Case {
  std::vector<std::string> args;
  Command command;
  // Stays set when a later letter is wrong: "-qx" is wrong use and quiet at once.
  bool quiet;
  // The first day given stands when a second one conflicts: "--yesterday --date 2026-12-15" is
  // wrong use and still holds kYesterday. "--date" without its value leaves kToday.
  ReportDay::Kind day;
};

TEST(CommandLineTest, WhatEachArgumentListAsksFor) {
  const Case cases[] = {
      {{}, Command::kRun, false, ReportDay::kToday},
      {{"-h"}, Command::kHelp, false, ReportDay::kToday},
      {{"--help"}, Command::kHelp, false, ReportDay::kToday},
      {{"-V"}, Command::kVersion, false, ReportDay::kToday},
      {{"--version"}, Command::kVersion, false, ReportDay::kToday},
      {{"-q"}, Command::kRun, true, ReportDay::kToday},
      {{"--quiet", "--yesterday"}, Command::kRun, true, ReportDay::kYesterday},
      {{"--yesterday", "--yesterday"}, Command::kRun, false, ReportDay::kYesterday},
      {{"--date", "2026-12-15"}, Command::kRun, false, ReportDay::kGiven},
      {{"--date=2024-02-29", "-q"}, Command::kRun, true, ReportDay::kGiven},
      {{"-qV"}, Command::kVersion, true, ReportDay::kToday},
      // The first of help and version wins, in a group as in two arguments.
      {{"-V", "--help"}, Command::kVersion, false, ReportDay::kToday},
      {{"-Vh"}, Command::kVersion, false, ReportDay::kToday},
      {{"-hV"}, Command::kHelp, false, ReportDay::kToday},
      {{"--help", "-V"}, Command::kHelp, false, ReportDay::kToday},
      // Anything wrong wins over help and version: nothing runs.
      {{"--help", "--frobnicate"}, Command::kWrongUse, false, ReportDay::kToday},
      {{"-x", "-h"}, Command::kWrongUse, false, ReportDay::kToday},
      {{"-x", "--version"}, Command::kWrongUse, false, ReportDay::kToday},
      {{"-xV"}, Command::kWrongUse, false, ReportDay::kToday},
      {{"-x"}, Command::kWrongUse, false, ReportDay::kToday},
      {{"-qx"}, Command::kWrongUse, true, ReportDay::kToday},
      {{"--Help"}, Command::kWrongUse, false, ReportDay::kToday},
      {{"MIVOK.CFG"}, Command::kWrongUse, false, ReportDay::kToday},
      {{"-"}, Command::kWrongUse, false, ReportDay::kToday},
      {{""}, Command::kWrongUse, false, ReportDay::kToday},
      {{"--date"}, Command::kWrongUse, false, ReportDay::kToday},
      {{"--yesterday", "--date", "2026-12-15"}, Command::kWrongUse, false, ReportDay::kYesterday},
      // Two days differ in any of year, month and day; the same day twice is one day.
      {{"--date", "2026-12-15", "--date", "2026-12-14"},
       Command::kWrongUse,
       false,
       ReportDay::kGiven},
      {{"--date", "2026-12-15", "--date", "2026-11-15"},
       Command::kWrongUse,
       false,
       ReportDay::kGiven},
      {{"--date", "2026-12-15", "--date=2025-12-15"}, Command::kWrongUse, false, ReportDay::kGiven},
      {{"--date", "2026-12-15", "--date=2026-12-15"}, Command::kRun, false, ReportDay::kGiven},
      {{"--date", "2026-12-15", "--yesterday"}, Command::kWrongUse, false, ReportDay::kGiven},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets tell an empty argument, shown as "[]", from no argument at all, which shows
    // nothing.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.command, c.command) << shown;
    EXPECT_EQ(cl.quiet, c.quiet) << shown;
    EXPECT_EQ(cl.day.kind, c.day) << shown;
    // Compares two truth values, so it holds both ways: wrong use must come with a problem text,
    // and any other command must come without one.
    EXPECT_EQ(cl.problem.empty(), c.command != Command::kWrongUse) << shown;
  }
}

// The options with a value take it after "=" or as the next argument; -c
// also at the end of a group or glued to its letter.  "--" ends the options.
TEST(CommandLineTest, FilesDirectoriesCheckAndTheEndOfOptions) {
  // No command in the table, since each of these lists must come out as kRun.
  struct PathCase {
    std::vector<std::string> args;
    std::string configFile, outputDir;
    bool check, quiet;
  } cases[] = {
      {{"-c", "/srv/bbs/MIVOK.CFG"}, "/srv/bbs/MIVOK.CFG", "", false, false},
      {{"--config", "cfg dir"}, "cfg dir", "", false, false},
      {{"--config=/etc/mivok"}, "/etc/mivok", "", false, false},
      {{"-qc", "x.cfg"}, "x.cfg", "", false, true},
      {{"-cx.cfg", "-q"}, "x.cfg", "", false, true},
      {{"--output-dir", "/tmp/old", "--date", "2026-12-01"}, "", "/tmp/old", false, false},
      {{"--output-dir=old"}, "", "old", false, false},
      {{"--check", "-c", "-q"}, "-q", "", true, false},  // the file may start with "-"
      {{"--check", "--"}, "", "", true, false},
      {{"--"}, "", "", false, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    CommandLine cl = Parse(c.args);
    // The problem text goes into the failure message, as it says why the parser refused a list
    // that should pass.
    EXPECT_EQ(cl.command, Command::kRun) << shown << " " << cl.problem.view();
    EXPECT_EQ(cl.configFile.view(), c.configFile) << shown;
    EXPECT_EQ(cl.outputDir.view(), c.outputDir) << shown;
    EXPECT_EQ(cl.check, c.check) << shown;
    // Also shows which argument was taken as a value: in "--check -c -q" the "-q" is the file's
    // name, so quiet must stay false, while "-qc x.cfg" sets it.
    EXPECT_EQ(cl.quiet, c.quiet) << shown;
  }
  // Lists that must be refused, with the exact German text. Long names count only in full
  // ("--configs" is not "--config"), a switch takes no "=" value, and after the first "--" even
  // another "--" is a plain argument.
  struct WrongCase {
    std::vector<std::string> args;
    std::string problem;
  } wrong[] = {
      {{"-c"}, "-c ohne Wert"},
      {{"--config"}, "--config ohne Wert"},
      {{"--output-dir"}, "--output-dir ohne Wert"},
      {{"--config="}, "leerer Pfad bei --config"},
      {{"--output-dir", std::string(256, 'd')}, "Pfad zu lang bei --output-dir"},
      {{"--", "-q"}, "unerwartetes Argument: -q"},
      {{"--", "--"}, "unerwartetes Argument: --"},
      {{"--check=yes"}, "unbekannte Option: --check=yes"},
      {{"--configs", "x"}, "unbekannte Option: --configs"},
  };
  for (const auto& w : wrong) {
    CommandLine cl = Parse(w.args);
    // Labelled with the expected problem, which differs from row to row and keeps the path of 256
    // letters out of the message.
    EXPECT_EQ(cl.command, Command::kWrongUse) << w.problem;
    EXPECT_EQ(cl.problem.view(), w.problem);
  }
  // The longest path that fits. Together with the 256 letters refused above it pins the limit from
  // both sides; the size alone could not tell a whole path from a cut one.
  EXPECT_EQ(Parse({"--output-dir", std::string(255, 'd')}).outputDir.size(), 255u);
  EXPECT_EQ(TryHelpLine("mivok2").view(), "Try 'mivok2 --help'.");
}

TEST(CommandLineTest, DateIsTakenAsWrittenAndMustBeACalendarDay) {
  CommandLine cl = Parse({"--date", "1999-03-05"});
  // Stops here on failure, as the date's fields mean nothing if the argument was refused.
  ASSERT_EQ(cl.command, Command::kRun);
  EXPECT_EQ(cl.day.date.year, 1999);
  EXPECT_EQ(cl.day.date.month, 3);
  EXPECT_EQ(cl.day.date.day, 5);

  // The characters ":" and "/" stand right beside the digits in ASCII, so a digit test off by one
  // lets them in. Taken as the digit 10, the ":" in "20:6" would give 2000 + 100 + 6 = 2106, a
  // year no range check would stop. 2025-02-29 fails for want of a leap year; 2024-02-29 passes in
  // the first table.
  for (const char* bad :
       {"2025-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "2026-12-00", "26-12-15",
        "2026-1-15", "2026/12/15", "2026-12-15x", "15.12.2026", "0000-01-01", "２０２６-12-15",
        // A stray character in each of the four digit pairs and each dash.
        "2a26-12-15", "202a-12-15", "20:6-12-15", "2026-1a-15", "2026-/2-15", "2026-12-1a",
        "2026-12-:5", "2026x12-15", "2026-12x15"}) {
    CommandLine w = Parse({"--date", bad});
    EXPECT_EQ(w.command, Command::kWrongUse) << bad;
    // The message quotes what was given.
    EXPECT_NE(w.problem.view().find(bad), std::string_view::npos) << w.problem.view();
  }
}

// The same two mistakes in both orders show that the place in the list decides, not the kind of
// mistake.
TEST(CommandLineTest, ProblemNamesTheFirstWrongArgument) {
  EXPECT_EQ(Parse({"--frob", "stray"}).problem.view(), "unbekannte Option: --frob");
  EXPECT_EQ(Parse({"stray", "--frob"}).problem.view(), "unerwartetes Argument: stray");
  // Within a group only the wrong letter is named, with a dash of its own, not the group as typed.
  EXPECT_EQ(Parse({"-qz"}).problem.view(), "unbekannte Option: -z");
}

TEST(CommandLineTest, UsageNamesTheProgramAndFitsTheScreen) {
  for (const char* name : {"mivok", "mivok2"}) {
    EXPECT_EQ(UsageLine(0, name).view(),
              std::string("Aufruf: ") + name +
                  " [-q] [-c DATEI] [--output-dir VERZ] [--date TAG | --yesterday]");
    // The eight blanks are as wide as "Aufruf: ", so the program's name stands in the same column
    // on both lines.
    EXPECT_EQ(UsageLine(1, name).view(),
              std::string("        ") + name + " --check [-c DATEI] | -h | -V");
    for (std::size_t i = 0; i < kUsageLineCount; ++i) {
      // The name is part of the width: the first line takes 76 columns with "mivok" and 77 with
      // "mivok2", so a name three letters longer than "mivok2" would break the limit.
      EXPECT_LE(UsageLine(i, name).size(), 79u) << i;
    }
  }
  // Every option the parser knows is listed.
  std::string all;
  for (std::size_t i = 0; i < kUsageLineCount; ++i)
    all += std::string(UsageLine(i, "mivok").view());
  for (const char* option : {"--help", "-h", "--version", "-V", "--date", "--yesterday", "--quiet",
                             "-q", "--config", "-c", "--output-dir", "--check"}) {
    EXPECT_NE(all.find(option), std::string::npos) << option;
  }
}

// Each wrong use told in both languages.
TEST(CommandLineTest, ProblemsInBothLanguages) {
  const struct {
    std::vector<std::string> args;
    // The German text is compared byte for byte in the DOS code page, where the u umlaut is the
    // single byte 0x81; the same word in UTF-8 would not match.
    const char *de, *en;
  } cases[] = {
      {{"--frob"}, "unbekannte Option: --frob", "unknown option: --frob"},
      {{"-qz"}, "unbekannte Option: -z", "unknown option: -z"},
      {{"stray"}, "unerwartetes Argument: stray", "unexpected argument: stray"},
      {{"--date", "x"},
       "kein g\x81"
       "ltiges Datum (JJJJ-MM-TT): x",
       "not a valid date (YYYY-MM-DD): x"},
      {{"--date"}, "--date ohne Datum", "--date without a date"},
      {{"--yesterday", "--date", "2026-12-01"},
       "nur ein Tag pro Lauf: --date",
       "only one day per run: --date"},
      {{"-c"}, "-c ohne Wert", "-c without a value"},
      {{"--config"}, "--config ohne Wert", "--config without a value"},
      {{"--config="}, "leerer Pfad bei --config", "empty path for --config"},
      {{"--output-dir", std::string(300, 'x')},
       "Pfad zu lang bei --output-dir",
       "path too long for --output-dir"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.args).problem.view(), c.de);
    // Parsed anew, as the problem is worded during the parse and the language must be known by
    // then. ProgramMain takes it from the environment before it parses.
    const CommandLine en = Parse(c.args, Language::kEnglish);
    EXPECT_EQ(en.command, Command::kWrongUse);
    EXPECT_EQ(en.problem.view(), c.en);
  }
}

TEST(CommandLineTest, EnglishUsageNamesEveryOptionAndFitsTheScreen) {
  EXPECT_EQ(UsageLine(0, "mivok2", Language::kEnglish).view(),
            "Usage: mivok2 [-q] [-c FILE] [--output-dir DIR] [--date DAY | --yesterday]");
  // Seven blanks here, the width of "Usage: ", where the German line needs eight.
  EXPECT_EQ(UsageLine(1, "mivok2", Language::kEnglish).view(),
            "       mivok2 --check [-c FILE] | -h | -V");
  std::string all;
  for (std::size_t i = 0; i < kUsageLineCount; ++i) {
    const Str line = UsageLine(i, "mivok", Language::kEnglish);
    EXPECT_LE(line.size(), 79u) << i;
    // The line end keeps the end of one line and the start of the next from forming a match that
    // neither holds.
    all += std::string(line.view()) + "\n";
    // The same lines, blank where the German has a blank line.
    EXPECT_EQ(line.empty(), UsageLine(i, "mivok").empty()) << i;
  }
  for (const char* option : {"--help", "-h", "--version", "-V", "--date", "--yesterday", "--quiet",
                             "-q", "--config", "-c", "--output-dir", "--check", "--import"}) {
    EXPECT_NE(all.find(option), std::string::npos) << option;
  }
  // Number and meaning must stand together on one line, as a phrase broken over two would have a
  // line end in it.
  EXPECT_NE(all.find("96: no logfile read"), std::string::npos) << all;
  // One past the last line gives an empty text, so an index that runs over by one is answered and
  // does no harm.
  EXPECT_TRUE(UsageLine(kUsageLineCount, "mivok", Language::kEnglish).empty());
}

}  // namespace
}  // namespace mivok

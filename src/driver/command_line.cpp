// Parsing the command line and the usage text.
#include "driver/command_line.h"

namespace mivok {

namespace {

// What a wrong use is told, German and English side by side.
constexpr Phrase kOneDay{"nur ein Tag pro Lauf: ", "only one day per run: "};
// The texts are in code page 437, where \x81 is the small u with two dots.
constexpr Phrase kBadDate{
    "kein g\x81"
    "ltiges Datum (JJJJ-MM-TT): ",
    "not a valid date (YYYY-MM-DD): "};
constexpr Phrase kEmptyPath{"leerer Pfad bei ", "empty path for "};
constexpr Phrase kLongPath{"Pfad zu lang bei ", "path too long for "};
constexpr Phrase kNoValue{" ohne Wert", " without a value"};
constexpr Phrase kUnknownOption{"unbekannte Option: ", "unknown option: "};
constexpr Phrase kUnexpected{"unerwartetes Argument: ", "unexpected argument: "};
constexpr Phrase kNoDate{" ohne Datum", " without a date"};

// Builds the message from the phrase in the language of cl, then arg, then after. With an empty
// phrase the message begins with the argument itself: "--date" followed by kNoDate gives "--date
// without a date". Parsing goes on after a fault, so the check below has to keep the first
// message.
void WrongUse(CommandLine& cl, const Phrase& what, std::string_view arg,
              std::string_view after = {}) {
  // The first fault is the one named.
  if (cl.command == Command::kWrongUse) return;
  // This also replaces kHelp and kVersion, so "--help --bogus" ends as a wrong use and not as a
  // request for help.
  cl.command = Command::kWrongUse;
  cl.problem = what(cl.language);
  cl.problem.Append(arg);
  cl.problem.Append(after);
}

// Does not check the length: the caller must make sure that at + 1 is still inside s. On a
// character that is no digit, *value stays as it was.
bool TwoDigitsAt(std::string_view s, std::size_t at, int* value) {
  char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  *value = (a - '0') * 10 + (b - '0');
  return true;
}

// YYYY-MM-DD, a day the calendar has.
bool ParseIsoDate(std::string_view s, Date* d) {
  // The length has to be checked first: the fixed positions read here and below reach up to index
  // 9.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  int hi = 0, lo = 0;
  if (!TwoDigitsAt(s, 0, &hi) || !TwoDigitsAt(s, 2, &lo)) return false;
  // The year is read as two pairs of digits: "1998" gives 19 * 100 + 98. Month and day start at 0
  // and are filled in by the next line.
  Date r{hi * 100 + lo, 0, 0};
  if (!TwoDigitsAt(s, 5, &r.month) || !TwoDigitsAt(s, 8, &r.day)) return false;
  // Digits alone are not enough: 2023-02-30 passes every test above and is refused here. *d is
  // written only after this, so a failed parse leaves it alone.
  if (!IsCalendarDate(r)) return false;
  *d = r;
  return true;
}

// The date counts only for kGiven; for the other kinds an equal kind is enough.
bool SameDay(const ReportDay& a, const ReportDay& b) {
  if (a.kind != b.kind) return false;
  return a.kind != ReportDay::kGiven ||
         (a.date.year == b.date.year && a.date.month == b.date.month && a.date.day == b.date.day);
}

// One day per run: naming the same day twice is harmless, two days are not.
void SetDay(CommandLine& cl, ReportDay day, std::string_view option) {
  // kToday stands for "no day named yet". The kinds are compared, not the days they lead to, so
  // --yesterday together with --date is refused even if the date given is yesterday's.
  if (cl.day.kind != ReportDay::kToday && !SameDay(cl.day, day)) {
    WrongUse(cl, kOneDay, option);
    return;
  }
  cl.day = day;
}

// Takes the value of both spellings, "--date DAY" and "--date=DAY". An empty value, as in
// "--date=", fails the length test of ParseIsoDate and is reported as a bad date.
void DateOption(CommandLine& cl, std::string_view value) {
  ReportDay day;
  day.kind = ReportDay::kGiven;
  if (!ParseIsoDate(value, &day.date)) {
    WrongUse(cl, kBadDate, value);
    return;
  }
  SetDay(cl, day, "--date");
}

// A path given on the command line; the program's texts hold 255 characters.
void PathOption(CommandLine& cl, Str& into, std::string_view option, std::string_view value) {
  // An empty path must be refused, because an empty configFile means the usual search. A path that
  // is too long is refused too, so that no shortened path is used in its place.
  if (value.empty() || value.size() > Str::capacity) {
    WrongUse(cl, value.empty() ? kEmptyPath : kLongPath, option);
    return;
  }
  // Unlike the day, a path may be given again: the last one counts.
  into = value;
}

// The option's value: after "=" in the argument itself, else the next
// argument.  False (a wrong use) when there is none.
bool ValueOf(CommandLine& cl, int argc, const char* const* argv, int& i, std::string_view name,
             std::string_view* value) {
  // Expects that IsLong has already matched argv[i] with name. i is a reference: when the next
  // argument is the value, it moves on so that the caller's loop does not read that argument as an
  // option. "--config=" yields an empty value and true; PathOption then refuses it.
  std::string_view a = argv[i];
  if (a.size() > name.size() && a[name.size()] == '=') {
    *value = a.substr(name.size() + 1);
    return true;
  }
  if (i + 1 >= argc) {
    WrongUse(cl, {}, name, kNoValue(cl.language));
    return false;
  }
  *value = argv[++i];
  return true;
}

// Whether a is the long option name, alone or with "=value".
bool IsLong(std::string_view a, std::string_view name) {
  // The character after the name decides: "--config=x" matches "--config", "--configure" does not.
  return a.substr(0, name.size()) == name && (a.size() == name.size() || a[name.size()] == '=');
}

// One short option letter (also inside a group such as -qV).
void ShortOption(CommandLine& cl, char c) {
  // Between help and version the first one named wins, as each is set only while the command is
  // still kRun: "-hV" shows the help.
  switch (c) {
    case 'h':
      if (cl.command == Command::kRun) cl.command = Command::kHelp;
      return;
    case 'V':
      if (cl.command == Command::kRun) cl.command = Command::kVersion;
      return;
    case 'q':
      cl.quiet = true;
      return;
    default:
      // Only the letter at fault is named, not its group: "-qx" reports "-x".
      WrongUse(cl, kUnknownOption, "-", std::string_view(&c, 1));
  }
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, Language language) {
  CommandLine cl;
  cl.language = language;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    std::string_view value;
    // Past this test, a begins with '-' and has at least two characters. A lone "-" is refused as
    // an argument, and after "--" everything is.
    if (!options || a.empty() || a[0] != '-' || a == "-") {
      WrongUse(cl, kUnexpected, a);
    } else if (a == "--") {
      options = false;  // what follows is no option (and the program takes no other)
    } else if (IsLong(a, "--config")) {
      if (ValueOf(cl, argc, argv, i, "--config", &value)) {
        PathOption(cl, cl.configFile, "--config", value);
      }
    } else if (IsLong(a, "--output-dir")) {
      if (ValueOf(cl, argc, argv, i, "--output-dir", &value)) {
        PathOption(cl, cl.outputDir, "--output-dir", value);
      }
    } else if (a == "--check") {
      cl.check = true;
    } else if (a.size() >= 2 && a[0] == '-' && a[1] != '-') {
      // A group of letters; "c" takes the rest of the group, or the next
      // argument, as its file.
      for (std::size_t k = 1; k < a.size(); ++k) {
        // In "-qcFILE" the q is handled here, then c takes "FILE" as its path. In "-cq" the q is
        // therefore a path and not the quiet option.
        if (a[k] != 'c') {
          ShortOption(cl, a[k]);
          continue;
        }
        if (k + 1 < a.size()) {
          PathOption(cl, cl.configFile, "-c", a.substr(k + 1));
        } else if (i + 1 < argc) {
          PathOption(cl, cl.configFile, "-c", argv[++i]);
        } else {
          WrongUse(cl, {}, "-c", kNoValue(cl.language));
        }
        // The rest of the group, if there was one, was the path and must not be read as letters.
        break;
      }
    } else if (a == "--help") {
      if (cl.command == Command::kRun) cl.command = Command::kHelp;
    } else if (a == "--version") {
      if (cl.command == Command::kRun) cl.command = Command::kVersion;
    } else if (a == "--quiet") {
      cl.quiet = true;
    } else if (a == "--import") {
      cl.import = true;
    } else if (a == "--yesterday") {
      ReportDay day;
      day.kind = ReportDay::kYesterday;
      SetDay(cl, day, a);
    } else if (a == "--date") {
      // Done here and not by ValueOf, so that a missing value is reported with kNoDate.
      if (i + 1 >= argc) {
        WrongUse(cl, {}, "--date", kNoDate(cl.language));
      } else {
        DateOption(cl, argv[++i]);
      }
    } else if (a.substr(0, 7) == "--date=") {
      DateOption(cl, a.substr(7));
    } else {
      // Options without a value are compared whole, so "--quiet=1" ends up here as well.
      WrongUse(cl, kUnknownOption, a);
    }
  }
  return cl;
}

Str TryHelpLine(std::string_view programName) {
  Str line("Try '");
  line.Append(programName);
  line.Append(" --help'.");
  return line;
}

Str UsageLine(std::size_t i, std::string_view programName, Language language) {
  // German and English, line by line side by side.
  static constexpr Phrase kLines[kUsageLineCount] = {
      {},
      {},
      {"Schreibt die Bulletins der Mail-Sitzungen eines Tages nach MIVOK.CFG.",
       "Writes the bulletins of a day's mail sessions as MIVOK.CFG says."},
      {"", ""},
      {"  -h, --help             diese Hilfe zeigen", "  -h, --help             show this help"},
      {"  -V, --version          Programmname, Version und Erstellungszeit zeigen",
       "  -V, --version          show the program's name, version and build time"},
      {"      --date JJJJ-MM-TT  die Sitzungen dieses Tages statt der heutigen",
       "      --date YYYY-MM-DD  the sessions of that day instead of today's"},
      {"      --yesterday        die Sitzungen von gestern (ein Lauf nach Mitternacht)",
       "      --yesterday        yesterday's sessions (a run after midnight)"},
      {"  -q, --quiet            keine Ausgabe, au\xE1"
       "er bei Fehlern und Hinweisen",
       "  -q, --quiet            no output, except for errors and notices"},
      {"  -c, --config DATEI     diese MIVOK.CFG lesen (oder die in diesem Verzeichnis)",
       "  -c, --config FILE      read this MIVOK.CFG (or the one in this directory)"},
      {"      --output-dir VERZ  die Bulletins in VERZ schreiben statt nach OUTPATH",
       "      --output-dir DIR   write the bulletins into DIR instead of OUTPATH"},
      {"      --check            Einstellungen und Logfiles pr\x81"
       "fen, nichts schreiben",
       "      --check            check the settings and logfiles, write nothing"},
      {"      --import           alle Tage der Logs in den Verlauf, keine Bulletins",
       "      --import           every day of the logs into the history, no bulletins"},
      {"", ""},
      {"Ohne -c wird MIVOK.CFG im aktuellen Verzeichnis gesucht, sonst in dem",
       "Without -c MIVOK.CFG is looked for in the current directory, then in the"},
      {"Verzeichnis, das MIVOKCFG nennt.  Exit-Code 0: Bulletins geschrieben;",
       "directory MIVOKCFG names.  Exit code 0: bulletins written;"},
      {"64: falscher Aufruf; 96: kein Logfile gelesen, die Bulletins bleiben;",
       "64: wrong use; 96: no logfile read, the bulletins stay as they were;"},
      {"jeder andere: Fehler (siehe die Meldung).", "any other: an error (see its message)."},
  };
  constexpr Phrase kUsage{"Aufruf: ", "Usage: "};
  constexpr Phrase kFile{" [-q] [-c DATEI] [--output-dir VERZ] [--date TAG | --yesterday]",
                         " [-q] [-c FILE] [--output-dir DIR] [--date DAY | --yesterday]"};
  constexpr Phrase kCheck{" --check [-c DATEI] | -h | -V", " --check [-c FILE] | -h | -V"};
  Str line;
  // An index past the end gives an empty line and never reaches the table.
  if (i >= kUsageLineCount) return line;
  if (i >= 2) {
    line = kLines[i](language);
    return line;
  }
  // The two synopsis lines name the program itself, under each other.
  const std::string_view head = kUsage(language);
  for (char c : head) line.Append(i == 0 ? c : ' ');
  line.Append(programName);
  line.Append(i == 0 ? kFile(language) : kCheck(language));
  return line;
}

}  // namespace mivok

// The programs' command line: what the sysop asked for, and the usage text.
//
// Without arguments a program makes today's report, as it always has.  The
// options ask for the usage, the version, another day's report, a quiet run,
// another settings file or bulletin directory, or a check of the settings;
// "--" ends the options.  Anything the parser does not know is a wrong use,
// which the entry answers with one line and a pointer to --help on the error
// output and exit code 64, before it reads or writes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/report_day.h"
#include "text/language.h"
#include "text/text.h"

namespace mivok {

enum class Command : std::uint8_t { kRun, kHelp, kVersion, kWrongUse };

struct CommandLine {
  Command command = Command::kRun;
  bool quiet = false;   // print nothing when the run ends well
  bool check = false;   // check the settings and the logs, write nothing
  bool import = false;  // every day of the logs into the history, no bulletin
  ReportDay day;
  Str configFile;  // -c: MIVOK.CFG, or the directory that holds it (empty: the usual search)
  Str outputDir;   // --output-dir: the bulletins' directory instead of OUTPATH
  Str problem;     // kWrongUse: what was wrong, for the message
  Language language = Language::kGerman;  // of the message
};

// The exit code of a wrong use (the usual one for a command-line error).
constexpr int kExitWrongUse = 64;

// Reads the arguments after the program name (argv[1..argc-1]); a wrong
// use is told in `language`.
CommandLine ParseCommandLine(int argc, const char* const* argv,
                             Language language = Language::kGerman);

// The line after a wrong use's message: where to read more.
Str TryHelpLine(std::string_view programName);

// The usage text, line by line (code page 437), for the named program.
constexpr std::size_t kUsageLineCount = 18;
Str UsageLine(std::size_t i, std::string_view programName, Language language = Language::kGerman);

}  // namespace mivok

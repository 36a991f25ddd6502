// The numbered error messages and the two ways a run ends on an error.
//
// ShowError shows a configuration fault with its number and ends the run with
// that number; RuntimeErrorStop ends the run when a read, write, create or
// close on a file or on the console fails, naming the DOS error number (and
// using it as exit code).  Both leave everything as it is: no clean-up.  Every
// module that reads or writes files may stop the run through here; it needs
// nothing but the platform.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/language.h"

namespace mivok {

class Platform;

// Where and how the run-time error stop speaks.
struct ErrorStop {
  Platform* sys = nullptr;
  std::string_view programName = "mivok";  // names the program on the error output
  bool toErrorOutput = false;              // always on the error output, not the screen
  bool consoleFailed = false;              // the screen itself failed: the error output then
};

// The text for an error number (code page 437), "Unbekannter Fehler"
// ("Unknown error") for numbers without a text of their own.
const char* ErrorMessageText(int code, Language language = Language::kGerman);

// The exit code a number ends the run with: its low eight bits, as DOS passes
// them on (333 is seen as 77, -206 as 50).
int ExitCodeFor(int code);

// Shows "  Fehler <code> :  <text> <detail>" over the caller's last row, an
// empty line after it, and ends the run, in the console's language.  Code 0
// returns at once.
void ShowError(Platform& sys, std::int16_t code, std::string_view detail);

// A file or console operation failed with the DOS error number `code` on the
// file `fileName` (empty for the console).  Ends the run with that number.
[[noreturn]] void RuntimeErrorStop(const ErrorStop& stop, int code, std::string_view fileName);

}  // namespace mivok

// Finding today's mail sessions in the front-end's logs.
//
// OpenLogShared opens one log for reading while the front-end may hold it
// open; a LogScanner reads logs line by line, follows one inbound and one
// outbound session through today's lines and appends each finished session to
// its table; the conversions turn log times, speeds and byte totals into the
// short texts of a session record.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace mivok {

class Platform;
struct Console;
struct ErrorStop;
struct SessionTables;
struct TextFile;

// One direction's session as the parser follows it.  Lives for the whole run.
struct SessionState {
  bool active = false;
  bool keep = false;
  Str start;
  Str speedText;
  Str remoteAddress;
  Str remoteName;
  double sentTotal = 0;
  double receivedTotal = 0;
  double lastSent = 0;
  double lastReceived = 0;
  Str previousLine;
  std::int32_t lastAmount = 0;  // outbound only
};

// What decides which sessions are listed.
struct ScanRules {
  Text<6> todayStamp;           // columns 3-8 of today's lines
  bool passwordFlag = true;     // a password violation drops the session
  bool mainSessionFlag = true;  // an error during the session drops it
  bool someBytesFlag = false;   // unless bytes came through
};

// Follows the sessions through the logs of a run.  The two session states
// live as long as the scanner, so a session unfinished at the end of one log
// can still be listed by a summary line in the next.
class LogScanner {
 public:
  // Progress marks go to column 25 of progressRow on con; finished sessions
  // to tables; a failed read or close stops the run through stop.
  LogScanner(Console& con, const ErrorStop& stop, SessionTables& tables, const ScanRules& rules,
             int progressRow);

  // Reads the open log to its end, appends today's sessions, closes it.
  void ParseLogFile(TextFile& file);

  SessionState inbound;
  SessionState outbound;

 private:
  void ProgressMark(std::int32_t& counter);

  Console& con_;
  const ErrorStop& stop_;
  SessionTables& tables_;
  ScanRules rules_;
  int progressRow_;
};

// Opens the log at path (cut to pathMax characters) on file, for reading only
// and without asking for exclusive use.  True when the file is open; else,
// when error is given, the DOS error number of the failed open in *error.
bool OpenLogShared(Platform& sys, TextFile& file, std::string_view path, std::size_t pathMax,
                   int* error = nullptr);

// The amount of a SEND or RECV line (0 when it cannot be read).
std::int32_t TransferAmount(std::string_view line);

Str ShortTime(std::string_view t);
Str FormatSpeed(std::string_view t);
Str FormatBytes(double total);

}  // namespace mivok

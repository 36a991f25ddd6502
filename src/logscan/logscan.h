// Finding today's mail sessions in the front-end's logs.
//
// OpenLogShared opens one log for reading while the front-end may hold it
// open; ParseLogFile reads it line by line, follows one inbound and one
// outbound session through today's lines and appends each finished session to
// its table; the conversions turn log times, speeds and byte totals into the
// short texts of a session record.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace mivok {

struct Run;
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

// Opens the log at path (cut to the program's path length) on file, for
// reading only and without asking for exclusive use.  Returns "OK" when the
// file is open, the empty text otherwise.
Str OpenLogShared(Run& run, TextFile& file, std::string_view path, std::uint8_t openMode);

// Reads run.logFile to its end, appends today's sessions, closes the file.
void ParseLogFile(Run& run);

// The amount of a SEND or RECV line (0 when it cannot be read).
std::int32_t TransferAmount(std::string_view line);

Str ShortTime(std::string_view t);
Str FormatSpeed(std::string_view t);
Str FormatBytes(double total);

}  // namespace mivok

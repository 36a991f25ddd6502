// The reader of the front-end's logs: one log per phone line.
//
// The front-end writes the date in columns 3-8, the time in columns 10-17
// and its message from column 24 (the SEND/RECV markers at column 25).  An
// inbound session begins with "Incoming call at", an outbound one with
// "Connected at"; "Name:", "Address:", "SEND" and "RECV" lines fill it in;
// "End of mail session", "Password security violation" or "Error during mail
// session" end it, and the front-end's summary line that follows ("Incoming
// session for", "Connection for", "Mail failed") hands it on.  A lost carrier
// takes back the transfer it cut off, an operator's abort the last transfer
// from the received total.  One inbound and one outbound state follow the
// sessions; both live for the whole run, so a session unfinished at the end
// of one log is handed on by a summary line in the next.
#pragma once

#include <cstdint>
#include <string_view>

#include "logscan/logscan.h"
#include "logscan/session.h"
#include "text/text.h"

namespace mivok {

// One direction's session as the reader follows it.
struct FrontEndState {
  bool active = false;  // its start line came, its end line not yet
  bool held = false;    // a session was started in this run: summary lines hand it on
  bool handedOn = false;
  Session session;  // as far as the lines have told
  Str speedText;    // the digits before " bps" on the start line
  double lastSent = 0;
  double lastReceived = 0;
  Str previousLine;             // the last line handled while active
  std::int32_t lastAmount = 0;  // outbound: the last SEND or RECV amount
};

class FrontEndReader : public LogReader {
 public:
  FrontEndReader(SessionSink& sink, const ScanRules& rules) : sink_(sink), day_(rules.day) {}
  void BeginLog() override;
  void ReadLine(std::string_view line, bool ofTheDay) override;

  FrontEndState inbound;
  FrontEndState outbound;

 private:
  void HandOn(FrontEndState& s);

  SessionSink& sink_;
  Date day_;
};

}  // namespace mivok

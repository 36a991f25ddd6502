// Following the front-end's sessions through the day's lines of its logs.
#include "logscan/frontend_reader.h"

#include "text/helpers.h"
#include "text/text_file.h"

namespace mivok {

namespace {

// The marker stands at 1-based column col, byte for byte.  A line too short
// to hold it does not match.
bool Matches(std::string_view line, std::size_t col, std::string_view marker) {
  return line.size() >= col - 1 + marker.size() &&
         line.compare(col - 1, marker.size(), marker) == 0;
}

// A line whose first ": Carr" is followed, from its "Carr", by "Carrier lost".
bool IsCarrierLost(std::string_view line) {
  std::size_t p = Pos(": Carr", line);
  return p != 0 && Copy(line, p + 2, 12) == "Carrier lost";
}

// Columns 25-28 of the last line handled in the session.
bool PreviousWas(const FrontEndState& s, std::string_view marker) {
  return Copy(s.previousLine.view(), 25, 4) == marker;
}

// Copy with a signed start and count, as the amount's arithmetic gives them:
// a count of 0 or less, or a start past the end, gives the empty text.
std::string_view CopySigned(std::string_view s, std::int64_t start, std::int64_t count) {
  if (count <= 0 || start > static_cast<std::int64_t>(s.size())) return {};
  if (start < 1) start = 1;
  return Copy(s, static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

// The time of a line, columns 10-17, as a session's start or end.
Text<8> TimeOf(std::string_view line) {
  return Trimmed(Copy(line, 10, 8)).view();
}

void StartSession(FrontEndState& s, std::string_view line, std::size_t speedCol, Direction d,
                  const Date& day) {
  s.active = true;
  s.held = true;
  s.handedOn = false;
  std::size_t bps = Pos(" bps", line);
  if (bps == 0 || bps <= speedCol) {
    s.speedText.Clear();
  } else {
    s.speedText = Copy(line, speedCol, bps - speedCol);
  }
  s.lastSent = 0;
  s.lastReceived = 0;
  // A session that logs no name or address shows empty fields, never the
  // previous caller's.
  s.session = Session{};
  s.session.direction = d;
  s.session.day = day;
  s.session.startTime = TimeOf(line);
  s.session.speed = FormatSpeed(s.speedText.view());
}

// The end of a session; a password violation or an error is judged by the
// listing rules when the session is handed on (the totals no longer change).
void EndSession(FrontEndState& s, std::string_view line, SessionEnd how) {
  s.session.end = how;
  s.session.endTime = TimeOf(line);
  s.active = false;
}

// The steps both directions take first: a lost carrier takes back the
// transfer it cut off; then the address, the name and the transfers.  The
// last amount of either kind is kept for the outbound abort.
void SessionDataSteps(FrontEndState& s, std::string_view line) {
  Session& v = s.session;
  bool carrierLost = IsCarrierLost(line);
  if (carrierLost && PreviousWas(s, "SEND")) {
    v.sent -= s.lastSent;
    --v.filesSent;
  }
  if (carrierLost && PreviousWas(s, "RECV")) {
    v.received -= s.lastReceived;
    --v.filesReceived;
  }
  if (Matches(line, 24, "Address:")) v.address = Trimmed(Copy(line, 33, kMaxLine));
  if (Matches(line, 24, "Name:")) v.systemName = Trimmed(Copy(line, 30, kMaxLine));
  if (Matches(line, 25, "SEND")) {
    std::int32_t a = TransferAmount(line);
    s.lastSent = a;
    v.sent += a;
    s.lastAmount = a;
    ++v.filesSent;
  }
  if (Matches(line, 25, "RECV")) {
    std::int32_t a = TransferAmount(line);
    s.lastReceived = a;
    v.received += a;
    s.lastAmount = a;
    ++v.filesReceived;
  }
}

void EndSteps(FrontEndState& s, std::string_view line) {
  if (Matches(line, 24, "Password security violation"))
    EndSession(s, line, SessionEnd::kPasswordViolation);
  if (Matches(line, 24, "Error during mail session")) EndSession(s, line, SessionEnd::kError);
}

void InboundSteps(FrontEndState& s, std::string_view line) {
  SessionDataSteps(s, line);
  EndSteps(s, line);
  if (Matches(line, 24, "End of mail session")) EndSession(s, line, SessionEnd::kNormal);
  s.previousLine = line;
}

void OutboundSteps(FrontEndState& s, std::string_view line) {
  SessionDataSteps(s, line);
  EndSteps(s, line);
  // The operator's abort takes back the last transfer, whichever way it went,
  // from the received total; the session goes on.
  if (Matches(line, 31, "Aborted by operator") && s.session.received > 0)
    s.session.received -= s.lastAmount;
  if (Matches(line, 24, "End of mail session")) EndSession(s, line, SessionEnd::kNormal);
  s.previousLine = line;
}

}  // namespace

std::int32_t TransferAmount(std::string_view line) {
  std::string_view text;
  Str trimmed;
  if (Pos("bytes)", line) != 0) {
    auto a = static_cast<std::int64_t>(Pos(" (", line));
    auto b = static_cast<std::int64_t>(Pos("(", line));
    auto c = static_cast<std::int64_t>(Pos("bytes)", line));
    trimmed = Trimmed(CopySigned(line, a + 2, c - b - 2));
    text = trimmed.view();
  } else {
    // One character fewer than lie between the brackets, not trimmed.
    auto b = static_cast<std::int64_t>(Pos("(", line));
    auto d = static_cast<std::int64_t>(Pos(")", line));
    text = CopySigned(line, b + 1, d - b - 2);
  }
  return ReadInteger(text);
}

// A session in progress at the end of a log ends there; a summary line in
// the next log still hands it on.
void FrontEndReader::BeginLog() {
  inbound.active = false;
  outbound.active = false;
}

void FrontEndReader::HandOn(FrontEndState& s) {
  s.session.repeated = s.handedOn;
  sink_.Take(s.session);
  s.handedOn = true;
}

void FrontEndReader::ReadLine(std::string_view line, bool ofTheDay) {
  if (!ofTheDay) return;

  FrontEndState& in = inbound;
  if (Matches(line, 24, "Incoming call at")) StartSession(in, line, 41, Direction::kInbound, day_);
  if (in.active) {
    InboundSteps(in, line);
  } else if (Matches(line, 24, "Incoming session for") && in.held) {
    HandOn(in);
  }

  FrontEndState& out = outbound;
  if (Matches(line, 24, "Connected at")) StartSession(out, line, 37, Direction::kOutbound, day_);
  if (out.active) {
    OutboundSteps(out, line);
  } else if ((Matches(line, 24, "Mail failed") || Matches(line, 24, "Connection for")) &&
             out.held) {
    HandOn(out);
  }
}

}  // namespace mivok

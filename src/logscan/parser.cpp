// Following today's mail sessions through one log.
//
// The log's date stands in columns 3-8, the time in columns 10-17, the
// front-end's message from column 24 (the SEND/RECV markers at column 25).
// Logs run to hundreds of megabytes with a small share of today's lines, so
// the date is tested first and a line of another day costs nothing but the
// progress mark: the text file passes over runs of them in its buffer, and
// they are neither copied nor looked at further.  One inbound and
// one outbound state follow the sessions; both live for the whole run, so a
// session unfinished at the end of one log can still be listed by a summary
// line in the next.
#include <cstring>

#include "errors/messages.h"
#include "logscan/logscan.h"
#include "platform/console.h"
#include "tables/tables.h"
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
bool PreviousWas(const SessionState& s, std::string_view marker) {
  return Copy(s.previousLine.view(), 25, 4) == marker;
}

// Copy with a signed start and count, as the amount's arithmetic gives them:
// a count of 0 or less, or a start past the end, gives the empty text.
std::string_view CopySigned(std::string_view s, std::int64_t start, std::int64_t count) {
  if (count <= 0 || start > static_cast<std::int64_t>(s.size())) return {};
  if (start < 1) start = 1;
  return Copy(s, static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

void StartSession(SessionState& s, std::string_view line, std::size_t speedCol) {
  s.active = true;
  s.keep = true;
  std::size_t bps = Pos(" bps", line);
  if (bps == 0 || bps <= speedCol) {
    s.speedText.Clear();
  } else {
    s.speedText = Copy(line, speedCol, bps - speedCol);
  }
  s.sentTotal = 0;
  s.receivedTotal = 0;
  s.lastSent = 0;
  s.lastReceived = 0;
  // A session that logs no name or address shows empty fields, never the
  // previous caller's.
  s.remoteName.Clear();
  s.remoteAddress.Clear();
  s.start = ShortTime(Trimmed(Copy(line, 10, 8)).view());
}

void AppendState(SessionTable& table, const SessionState& s) {
  // AppendSession cuts the texts to the record's widths and never writes past
  // a full table.
  AppendSession(table, s.start.view(), s.remoteName.view(), s.remoteAddress.view(),
                FormatSpeed(s.speedText.view()).view(), FormatBytes(s.sentTotal).view(),
                FormatBytes(s.receivedTotal).view());
}

// The end of a session by password violation or error: dropped when the
// setting says so, unless bytes came through that the sysop wants to see.
void EndByViolation(SessionState& s, bool dropFlag, double rescueTotal, bool someBytesFlag) {
  if (dropFlag) s.keep = false;
  if (rescueTotal > 0 && someBytesFlag) s.keep = true;
  s.active = false;
}

// The steps both directions take first: a lost carrier takes back the
// transfer it cut off; then the address, the name and the transfers.  The
// last amount of either kind is kept for the outbound abort.
void SessionDataSteps(SessionState& s, std::string_view line) {
  bool carrierLost = IsCarrierLost(line);
  if (carrierLost && PreviousWas(s, "SEND")) s.sentTotal -= s.lastSent;
  if (carrierLost && PreviousWas(s, "RECV")) s.receivedTotal -= s.lastReceived;
  if (Matches(line, 24, "Address:")) s.remoteAddress = Trimmed(Copy(line, 33, kMaxLine));
  if (Matches(line, 24, "Name:")) s.remoteName = Trimmed(Copy(line, 30, kMaxLine));
  if (Matches(line, 25, "SEND")) {
    std::int32_t a = TransferAmount(line);
    s.lastSent = a;
    s.sentTotal += a;
    s.lastAmount = a;
  }
  if (Matches(line, 25, "RECV")) {
    std::int32_t a = TransferAmount(line);
    s.lastReceived = a;
    s.receivedTotal += a;
    s.lastAmount = a;
  }
}

// A password violation or an error ends the session; `rescueTotal` is the
// total whose bytes keep it listed (read after the transfers of this line).
void ViolationSteps(const ScanRules& rules, SessionState& s, std::string_view line,
                    const double& rescueTotal) {
  if (Matches(line, 24, "Password security violation"))
    EndByViolation(s, rules.passwordFlag, rescueTotal, rules.someBytesFlag);
  if (Matches(line, 24, "Error during mail session"))
    EndByViolation(s, rules.mainSessionFlag, rescueTotal, rules.someBytesFlag);
}

void InboundSteps(const ScanRules& rules, SessionState& s, std::string_view line) {
  SessionDataSteps(s, line);
  // An inbound session is rescued by what it sent.
  ViolationSteps(rules, s, line, s.sentTotal);
  if (Matches(line, 24, "End of mail session")) s.active = false;
  s.previousLine = line;
}

void OutboundSteps(const ScanRules& rules, SessionState& s, std::string_view line) {
  SessionDataSteps(s, line);
  // An outbound session is rescued by what it received.
  ViolationSteps(rules, s, line, s.receivedTotal);
  // The operator's abort takes back the last transfer, whichever way it went,
  // from the received total; the session goes on.
  if (Matches(line, 31, "Aborted by operator") && s.receivedTotal > 0)
    s.receivedTotal -= s.lastAmount;
  if (Matches(line, 24, "End of mail session")) s.active = false;
  s.previousLine = line;
}

}  // namespace

LogScanner::LogScanner(Console& con, const ErrorStop& stop, SessionTables& tables,
                       const ScanRules& rules, int progressRow)
    : con_(con), stop_(stop), tables_(tables), rules_(rules), progressRow_(progressRow) {}

// The progress mark at column 25 of the progress row: ">" at the 100th and
// 200th line, "<" at the 300th and 400th, then the count starts again.
void LogScanner::ProgressMark(std::int32_t& counter) {
  Console& con = con_;
  // The move only sets the model's cursor: skipped when it is there already.
  if (con.col != 25 || con.row != progressRow_) ConGoTo(con, progressRow_, 25);
  if (counter == 100 || counter == 200) {
    ConWriteChar(con, '>');
  } else if (counter == 300) {
    ConWriteChar(con, '<');
  } else if (counter == 400) {
    ConWriteChar(con, '<');
    counter = 0;
  }
}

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

void LogScanner::ParseLogFile(TextFile& file) {
  std::int32_t counter = 0;
  inbound.active = false;
  outbound.active = false;
  // Columns 3-8 against the day's stamp: six bytes, compared in place.
  const std::string_view today = rules_.todayStamp.view();
  const bool stampWhole = today.size() == 6;
  char stamp[6] = {};
  if (stampWhole) std::memcpy(stamp, today.data(), 6);
  const LineStamp lineStamp = TextLineStamp(today);

  for (;;) {
    if (stampWhole) {
      // Lines of other days, taken in runs that end at the next progress
      // mark, so that every mark is still written at its own line.
      const std::size_t toMark = static_cast<std::size_t>(100 - counter % 100);
      std::size_t skipped = TextSkipLines(file, lineStamp, toMark);
      if (skipped != 0) {
        counter += static_cast<std::int32_t>(skipped);
        ProgressMark(counter);
        if (skipped == toMark) continue;
      }
    }
    // Whatever the run stopped at: a line of today, the buffer's end, a lone
    // CR or a Ctrl-Z.
    std::string_view line;
    bool got = false;
    int err = TextReadLine(file, &line, &got);
    if (err != 0) RuntimeErrorStop(stop_, err, file.name.view());
    if (!got) break;
    ++counter;
    ProgressMark(counter);

    if (line.size() < 8 || !stampWhole || std::memcmp(line.data() + 2, stamp, 6) != 0) continue;

    SessionState& in = inbound;
    if (Matches(line, 24, "Incoming call at")) StartSession(in, line, 41);
    if (in.active) {
      InboundSteps(rules_, in, line);
    } else if (Matches(line, 24, "Incoming session for") && in.keep) {
      AppendState(tables_.inbound, in);
    }

    SessionState& out = outbound;
    if (Matches(line, 24, "Connected at")) StartSession(out, line, 37);
    if (out.active) {
      OutboundSteps(rules_, out, line);
    } else if ((Matches(line, 24, "Mail failed") || Matches(line, 24, "Connection for")) &&
               out.keep) {
      AppendState(tables_.outbound, out);
    }
  }

  int err = TextClose(file);
  if (err != 0) RuntimeErrorStop(stop_, err, file.name.view());
}

}  // namespace mivok

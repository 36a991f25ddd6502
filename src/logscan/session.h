// One mail session as a log reader found it, and where it goes.
//
// Every kind of log has a reader of its own (logscan.h); each hands on the
// sessions it finds as Session values, and nothing after the readers knows
// which kind of log a session came from.  A value holds all its reader
// learnt, more than a bulletin row shows: the full system name, the address
// with its domain, the end, the files, the remote's mailer.
//
// A SessionSink takes the values.  The run's sink, TableSink, decides by the
// listing rules (PASSWORD, MAINSESSION, SOMEBYTES) whether a session is
// listed, and appends the listed ones to the session tables as 77-byte
// records; a sink of one's own may keep them elsewhere as well (wrap the
// table sink and pass each value on to it).
//
// When a value is handed on:
//   - binkd: once, at the session's "done" line.
//   - the front-end: at each of its summary lines after the session's end.
//     A second summary line hands on the same session again (`repeated`),
//     and the bulletins list it twice.  A session still in progress at the
//     end of a log is handed on, as ended normally and without an end time,
//     when the next log's first summary line of its direction comes.
// Sessions a reader drops (a start line before the end of the last one, a
// session with no end in the logs) are never handed on.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "text/text.h"

namespace mivok {

struct SessionTables;

enum class Direction : std::uint8_t {
  kInbound,   // the remote system called us
  kOutbound,  // we called the remote system
};

enum class SessionEnd : std::uint8_t {
  kNormal,             // ended as it should (or at the end of a front-end log)
  kError,              // ended by an error
  kPasswordViolation,  // a wrong or unexpected password, or an address the remote lacks
};

struct Session {
  Direction direction = Direction::kInbound;
  Date day;  // the day reported on, of which the session's start line is
  // Times as the log writes them (HH:MM:SS, trimmed).  endTime is that of the
  // line that ended the session, empty when there was none; endsLater tells
  // that this line is of a later day than `day` (the session ran past
  // midnight).
  Text<8> startTime;
  Text<8> endTime;
  bool endsLater = false;
  Str systemName;  // as the remote gave it, trimmed; may hold control bytes
  Str address;     // the remote's main address as logged, with "@domain" when given
  Str speed;       // as the bulletins show it: "14k4" from 14400 bps, "IP", or empty
  // Bytes as whole numbers in doubles (the front-end's totals are sums and
  // differences of 32-bit amounts); files as the log counts them.
  double sent = 0;
  double received = 0;
  std::int32_t filesSent = 0;
  std::int32_t filesReceived = 0;
  SessionEnd end = SessionEnd::kNormal;
  Str mailer;             // binkd: the remote's mailer (its VER line), else empty
  Str host;               // binkd: the remote's host name or IP address, else empty
  bool repeated = false;  // handed on before (a further front-end summary line)
};

// The settings that decide which sessions are listed.
struct ListingRules {
  bool passwordFlag = true;     // PASSWORD: a password violation drops the session
  bool mainSessionFlag = true;  // MAINSESSION: an error during the session drops it
  bool someBytesFlag = false;   // SOMEBYTES: unless bytes came through
};

// Whether the session is listed.  A session ended by a password violation is
// judged by PASSWORD alone, one ended by an error by MAINSESSION alone; either
// is kept after all under SOMEBYTES when bytes came through: sent ones for an
// inbound session, received ones for an outbound one.
bool Listed(const Session& s, const ListingRules& rules);

// Where the readers hand on the sessions they find.
class SessionSink {
 public:
  virtual ~SessionSink() = default;
  virtual void Take(const Session& s) = 0;
};

// Lists sessions by the rules: appends each listed one to the table of its
// direction, its texts made the bulletins' way (start HH:MM, the byte
// totals in b/Kb/Mb/Gb) and cut to the record's fields.
class TableSink : public SessionSink {
 public:
  TableSink(SessionTables& tables, const ListingRules& rules) : tables_(tables), rules_(rules) {}
  void Take(const Session& s) override;

 private:
  SessionTables& tables_;
  ListingRules rules_;
};

}  // namespace mivok

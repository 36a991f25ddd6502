// The listing rules and the session tables' sink.
#include "logscan/session.h"

#include "logscan/logscan.h"
#include "tables/tables.h"

namespace mivok {

bool Listed(const Session& s, const ListingRules& rules) {
  const double rescueTotal = s.direction == Direction::kInbound ? s.sent : s.received;
  const bool rescued = rules.someBytesFlag && rescueTotal > 0;
  switch (s.end) {
    case SessionEnd::kPasswordViolation:
      return !rules.passwordFlag || rescued;
    case SessionEnd::kError:
      return !rules.mainSessionFlag || rescued;
    case SessionEnd::kNormal:
      break;
  }
  return true;
}

void TableSink::Take(const Session& s) {
  if (!Listed(s, rules_)) return;
  SessionTable& table = s.direction == Direction::kInbound ? tables_.inbound : tables_.outbound;
  // AppendSession cuts the texts to the record's widths and never writes past
  // a full table.
  if (AppendSession(table, ShortTime(s.startTime.view()).view(), s.systemName.view(),
                    s.address.view(), s.speed.view(), FormatBytes(s.sent).view(),
                    FormatBytes(s.received).view())) {
    table.sentBytes += s.sent;
    table.receivedBytes += s.received;
  }
}

}  // namespace mivok

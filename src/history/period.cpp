// Reading a period's figures from the history: a few grouped queries over
// the summaries of the period's days (their keys begin with the day), put
// together here.
#include "history/period.h"

#include <algorithm>
#include <map>

#include "history/sql.h"

namespace mivok {

#if MIVOK_HAVE_SQLITE

namespace {

// The address as the bulletins show it: the part before "@".
std::string NodeOf(std::string_view utf8) {
  const std::size_t at = utf8.find('@');
  return Cp437Of(utf8.substr(0, at));
}

// Every figure comes from the day's summaries (day_links, day_hours), a
// few hundred rows a day at most, never from the sessions themselves.
constexpr const char* kLinksSql =
    "SELECT a.text, n.text, s.inbound_count, s.outbound_count, s.sent, s.received, s.failed,"
    " s.last FROM (SELECT address, system, sum(inbound) AS inbound_count,"
    " sum(outbound) AS outbound_count, sum(sent) AS sent, sum(received) AS received,"
    " sum(failed) AS failed, max(day * 1440 + last) AS last"
    " FROM day_links WHERE day BETWEEN ?1 AND ?2 GROUP BY address) AS s"
    " LEFT JOIN texts a ON a.id = s.address LEFT JOIN texts n ON n.id = s.system";

constexpr const char* kDaysSql =
    "SELECT day, sum(inbound + outbound), sum(sent + received), sum(failed) FROM day_links"
    " WHERE day BETWEEN ?1 AND ?2 GROUP BY day";

constexpr const char* kHoursSql =
    "SELECT hour, sum(sessions) FROM day_hours WHERE day BETWEEN ?1 AND ?2 GROUP BY hour";

constexpr const char* kLogsSql =
    "SELECT total(failed_calls), total(unended) FROM day_logs WHERE day BETWEEN ?1 AND ?2";

// The links seen in the days before the window (?1..?2); those seen in it
// (kSeenSql) are left out as the rows come.  Address 0, the sessions
// without one, has no text and drops out of the join.
constexpr const char* kSilentSql =
    "SELECT a.text, n.text, s.last FROM (SELECT address, system, max(day * 1440 + last) AS last"
    " FROM day_links WHERE day BETWEEN ?1 AND ?2 GROUP BY address) AS s"
    " JOIN texts a ON a.id = s.address LEFT JOIN texts n ON n.id = s.system";
constexpr const char* kSeenSql =
    "SELECT DISTINCT a.text FROM day_links s JOIN texts a ON a.id = s.address"
    " WHERE s.day BETWEEN ?1 AND ?2";

bool Busier(const LinkFigures& a, const LinkFigures& b) {
  if (a.sessions() != b.sessions()) return a.sessions() > b.sessions();
  if (a.sent + a.received != b.sent + b.received) return a.sent + a.received > b.sent + b.received;
  return a.address < b.address;
}

int Run(Statement& q, int from, int to) {
  q.BindInt(1, from);
  q.BindInt(2, to);
  return q.prepared();
}

}  // namespace

HistoryStatus ReadPeriod(const HistoryStore& store, int lastDay, int dayCount, int silentDays,
                         PeriodFigures* f) {
  sqlite3* db = store.handle();
  if (db == nullptr) return HistoryStatus::kCannotOpen;
  *f = PeriodFigures();
  f->lastDay = lastDay;
  f->firstDay = lastDay - dayCount + 1;
  f->silentWindow = silentDays > 0 ? silentDays : dayCount;
  int rc = Exec(db, "BEGIN");  // one reading of the whole period
  if (rc != SQLITE_OK) return StatusOfCode(rc);

  rc = [&] {
    int r;
    // Per link, merged by the address as shown (a domain or none).
    std::map<std::string, LinkFigures> links;
    Statement q(db, kLinksSql);
    if ((r = Run(q, f->firstDay, f->lastDay)) != SQLITE_OK) return r;
    while ((r = q.Step()) == SQLITE_ROW) {
      const std::string node = NodeOf(q.TextAt(0));
      LinkFigures& l = links[node];
      l.address = node;
      l.inbound += static_cast<std::int32_t>(q.Int64(2));
      l.outbound += static_cast<std::int32_t>(q.Int64(3));
      l.sent += q.Int64(4);
      l.received += q.Int64(5);
      l.failed += static_cast<std::int32_t>(q.Int64(6));
      const std::int64_t last = q.Int64(7);
      if (last >= static_cast<std::int64_t>(l.lastDay) * 1440 + l.lastMinute ||
          l.systemName.empty()) {
        l.lastDay = static_cast<int>(last / 1440);
        l.lastMinute = static_cast<int>(last % 1440);
        l.systemName = Cp437Of(q.TextAt(1));
      }
    }
    if (r != SQLITE_DONE) return r;
    for (auto& entry : links) f->links.push_back(std::move(entry.second));
    std::sort(f->links.begin(), f->links.end(), Busier);

    for (int d = f->firstDay; d <= f->lastDay; ++d) f->days.push_back(DayFigures{d, 0, 0, 0});
    Statement days(db, kDaysSql);
    if ((r = Run(days, f->firstDay, f->lastDay)) != SQLITE_OK) return r;
    while ((r = days.Step()) == SQLITE_ROW) {
      DayFigures& d = f->days[static_cast<std::size_t>(days.Int64(0) - f->firstDay)];
      d.sessions = static_cast<std::int32_t>(days.Int64(1));
      d.bytes = days.Int64(2);
      d.failed = static_cast<std::int32_t>(days.Int64(3));
    }
    if (r != SQLITE_DONE) return r;

    Statement hours(db, kHoursSql);
    if ((r = Run(hours, f->firstDay, f->lastDay)) != SQLITE_OK) return r;
    while ((r = hours.Step()) == SQLITE_ROW) {
      const std::int64_t h = hours.Int64(0);
      // Start minutes are of the day: 0..1439.
      if (h >= 0 && h < 24) f->hours[h] = static_cast<std::int32_t>(hours.Int64(1));
    }
    if (r != SQLITE_DONE) return r;

    Statement logs(db, kLogsSql);
    if ((r = Run(logs, f->firstDay, f->lastDay)) != SQLITE_OK) return r;
    if ((r = logs.Step()) != SQLITE_ROW) return r;
    f->failedCalls = static_cast<std::int32_t>(logs.Int64(0));
    f->unended = static_cast<std::int32_t>(logs.Int64(1));

    // Silent links, by the address as shown as well.
    const int windowFirst = f->lastDay - f->silentWindow + 1;
    std::map<std::string, bool> seen;
    Statement inWindow(db, kSeenSql);
    if ((r = Run(inWindow, windowFirst, f->lastDay)) != SQLITE_OK) return r;
    while ((r = inWindow.Step()) == SQLITE_ROW) seen[NodeOf(inWindow.TextAt(0))] = true;
    if (r != SQLITE_DONE) return r;
    std::map<std::string, SilentLink> silent;
    Statement before(db, kSilentSql);
    if ((r = Run(before, windowFirst - kSilentLookBack, windowFirst - 1)) != SQLITE_OK) return r;
    while ((r = before.Step()) == SQLITE_ROW) {
      const std::string node = NodeOf(before.TextAt(0));
      if (node.empty() || seen.count(node) != 0) continue;
      SilentLink& s = silent[node];
      const int lastSeen = static_cast<int>(before.Int64(2) / 1440);
      if (s.address.empty() || lastSeen > s.lastDay) {
        s.address = node;
        s.lastDay = lastSeen;
        s.systemName = Cp437Of(before.TextAt(1));
      }
    }
    if (r != SQLITE_DONE) return r;
    for (auto& entry : silent) f->silent.push_back(std::move(entry.second));
    std::stable_sort(
        f->silent.begin(), f->silent.end(),
        [](const SilentLink& a, const SilentLink& b) { return a.lastDay > b.lastDay; });
    return SQLITE_OK;
  }();
  Exec(db, "COMMIT");
  return rc == SQLITE_OK ? HistoryStatus::kOk : StatusOfCode(rc);
}

#else

HistoryStatus ReadPeriod(const HistoryStore&, int, int, int, PeriodFigures*) {
  return HistoryStatus::kNoSupport;
}

#endif

}  // namespace mivok

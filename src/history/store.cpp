// Opening the history database, making or upgrading its schema, and writing
// a day into it.
//
// Texts that repeat from session to session (addresses, system names,
// speeds, mailers, hosts, log names) are kept once, in the table texts, and
// the sessions refer to them by number; days and minutes are small integers.
// So a session costs well under a hundred bytes on the disk.  Each day's
// sessions are also summed per link and per hour in the same transaction
// (day_links, day_hours: a few bytes a session), which is what the period
// bulletins read.  Texts are
// stored in UTF-8, so that sqlite3 shows the umlauts of a name; the program
// works in code page 437 and converts on the way in and out.
#include "history/store.h"

#include <unordered_map>

#include "history/sql.h"

namespace mivok {

std::string_view HistoryStatusText(HistoryStatus status, Language language) {
  // German and English, side by side.
  constexpr Phrase kOk{"in Ordnung", "in order"};
  constexpr Phrase kNoSupport{"dieses Programm ist ohne Verlauf (SQLite) gebaut",
                              "this program is built without the history (SQLite)"};
  constexpr Phrase kCannotOpen{
      "nicht zu \x94"
      "ffnen",
      "cannot be opened"};
  constexpr Phrase kLocked{"gesperrt", "locked"};
  constexpr Phrase kCorrupt{
      "besch\x84"
      "digt oder keine Datenbank",
      "damaged or no database"};
  constexpr Phrase kReadOnly{"schreibgesch\x81tzt", "read-only"};
  constexpr Phrase kForeign{"keine Datenbank von mivok", "not a database of mivok"};
  constexpr Phrase kNewer{"von einem neueren mivok", "made by a newer mivok"};
  constexpr Phrase kFailed{"Fehler beim Schreiben", "failed to write"};
  switch (status) {
    case HistoryStatus::kOk:
      return kOk(language);
    case HistoryStatus::kNoSupport:
      return kNoSupport(language);
    case HistoryStatus::kCannotOpen:
      return kCannotOpen(language);
    case HistoryStatus::kLocked:
      return kLocked(language);
    case HistoryStatus::kCorrupt:
      return kCorrupt(language);
    case HistoryStatus::kReadOnly:
      return kReadOnly(language);
    case HistoryStatus::kForeign:
      return kForeign(language);
    case HistoryStatus::kNewer:
      return kNewer(language);
    case HistoryStatus::kFailed:
      break;
  }
  return kFailed(language);
}

// Days from civil dates and back (the proleptic Gregorian calendar).
int DayNumber(const Date& d) {
  const int y = d.year - (d.month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (d.month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + d.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date DateOfDayNumber(int day) {
  const int z = day + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  Date d;
  d.day = doy - (153 * mp + 2) / 5 + 1;
  d.month = mp < 10 ? mp + 3 : mp - 9;
  d.year = yoe + era * 400 + (d.month <= 2 ? 1 : 0);
  return d;
}

#if MIVOK_HAVE_SQLITE

namespace {

// Version 1: the sessions, the days and their logs, the texts.
constexpr const char* kSchema1 =
    "CREATE TABLE texts(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);"
    "CREATE TABLE days(day INTEGER PRIMARY KEY, written INTEGER NOT NULL);"
    "CREATE TABLE day_logs(day INTEGER NOT NULL, log INTEGER NOT NULL,"
    " failed_calls INTEGER NOT NULL, unended INTEGER NOT NULL,"
    " PRIMARY KEY(day, log)) WITHOUT ROWID;"
    "CREATE TABLE sessions(day INTEGER NOT NULL, inbound INTEGER NOT NULL,"
    " start INTEGER NOT NULL, finish INTEGER, ending INTEGER NOT NULL,"
    " listed INTEGER NOT NULL, address INTEGER, system INTEGER, speed INTEGER,"
    " sent INTEGER NOT NULL, received INTEGER NOT NULL, files_sent INTEGER NOT NULL,"
    " files_received INTEGER NOT NULL, mailer INTEGER, host INTEGER, log INTEGER);"
    "CREATE INDEX sessions_by_day ON sessions(day);";

// Version 2: each day's sessions summed per link and per hour, written with
// them, so that a month's bulletin reads some hundred rows a day instead of
// every session.  A session without an address is summed under address 0.
constexpr const char* kSchema2 =
    "CREATE TABLE day_links(day INTEGER NOT NULL, address INTEGER NOT NULL, system INTEGER,"
    " inbound INTEGER NOT NULL, outbound INTEGER NOT NULL, sent INTEGER NOT NULL,"
    " received INTEGER NOT NULL, failed INTEGER NOT NULL, last INTEGER NOT NULL,"
    " PRIMARY KEY(day, address)) WITHOUT ROWID;"
    "CREATE TABLE day_hours(day INTEGER NOT NULL, hour INTEGER NOT NULL,"
    " sessions INTEGER NOT NULL, PRIMARY KEY(day, hour)) WITHOUT ROWID;";

// The summaries of the days ?1 to ?2, from their sessions.  The system is
// the name of the link's last session of the day: with max() the only
// aggregate, SQLite takes the bare column from the row of the maximum.
constexpr const char* kSumLinksSql =
    "INSERT INTO day_links(day, address, system, inbound, outbound, sent, received, failed, last)"
    " SELECT day, coalesce(address, 0), system, sum(inbound), sum(1 - inbound), sum(sent),"
    " sum(received), sum(ending <> 0), max(start) FROM sessions WHERE day BETWEEN ?1 AND ?2"
    " GROUP BY day, coalesce(address, 0)";
constexpr const char* kSumHoursSql =
    "INSERT INTO day_hours(day, hour, sessions) SELECT day, start / 60, count(*) FROM sessions"
    " WHERE day BETWEEN ?1 AND ?2 GROUP BY day, start / 60";

int SumDays(sqlite3* db, std::int64_t first, std::int64_t last) {
  for (const char* sql : {kSumLinksSql, kSumHoursSql}) {
    Statement sum(db, sql);
    sum.BindInt(1, first);
    sum.BindInt(2, last);
    const int r = sum.Step();
    if (r != SQLITE_DONE) return r;
  }
  return SQLITE_OK;
}

// The summaries of every day the sessions hold, a day at a time: sorting one
// day's rows at a time is quicker than sorting a year's at once.
int SumEveryDay(sqlite3* db) {
  std::vector<std::int64_t> days;
  Statement q(db, "SELECT DISTINCT day FROM sessions");
  int r;
  while ((r = q.Step()) == SQLITE_ROW) days.push_back(q.Int64(0));
  if (r != SQLITE_DONE) return r;
  for (const std::int64_t day : days) {
    if ((r = SumDays(db, day, day)) != SQLITE_OK) return r;
  }
  return SQLITE_OK;
}

}  // namespace

HistoryStatus StatusOfCode(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return HistoryStatus::kOk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return HistoryStatus::kLocked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return HistoryStatus::kCorrupt;
    case SQLITE_READONLY:
      return HistoryStatus::kReadOnly;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return HistoryStatus::kCannotOpen;
    default:
      return HistoryStatus::kFailed;
  }
}

namespace {

// The texts of one day's writing, each looked up or added once.
class TextIds {
 public:
  explicit TextIds(sqlite3* db)
      : find_(db, "SELECT id FROM texts WHERE text = ?1"),
        add_(db, "INSERT INTO texts(text) VALUES(?1)"),
        db_(db) {}

  // The number of a code page 437 text; NULL (0 here) for an empty one.
  int Id(std::string_view cp437, std::int64_t* id) {
    *id = 0;
    if (cp437.empty()) return SQLITE_OK;
    std::string utf8 = Utf8Of(cp437);
    auto it = cache_.find(utf8);
    if (it != cache_.end()) {
      *id = it->second;
      return SQLITE_OK;
    }
    find_.Reset();
    find_.BindText(1, utf8);
    int rc = find_.Step();
    if (rc == SQLITE_ROW) {
      *id = find_.Int64(0);
    } else if (rc == SQLITE_DONE) {
      add_.Reset();
      add_.BindText(1, utf8);
      rc = add_.Step();
      if (rc != SQLITE_DONE) return rc;
      *id = sqlite3_last_insert_rowid(db_);
    } else {
      return rc;
    }
    cache_.emplace(std::move(utf8), *id);
    return SQLITE_OK;
  }

 private:
  Statement find_;
  Statement add_;
  sqlite3* db_;
  std::unordered_map<std::string, std::int64_t> cache_;
};

}  // namespace

HistoryStore::~HistoryStore() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

HistoryStatus HistoryStore::Fail(int code) {
  detail_ = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  return StatusOfCode(code);
}

HistoryStatus HistoryStore::FailAndRollBack(int code) {
  const HistoryStatus status = Fail(code);
  Exec(db_, "ROLLBACK");
  return status;
}

HistoryStatus HistoryStore::Commit(int rc) {
  if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT");
  return rc == SQLITE_OK ? HistoryStatus::kOk : FailAndRollBack(rc);
}

HistoryStatus HistoryStore::Open(const std::string& path, int busyTimeoutMs) {
  // Turning a new database to WAL while another run does the same can be
  // refused at once, without the busy handler's wait: such a start is tried
  // again, for as long as a lock would be waited for.
  constexpr int kRetryMs = 10;
  HistoryStatus status;
  for (int waited = 0;; waited += kRetryMs) {
    status = OpenAndCheck(path, busyTimeoutMs);
    if (status != HistoryStatus::kOk && db_ != nullptr) {
      // A database that cannot be used is not written either.
      sqlite3_close_v2(db_);
      db_ = nullptr;
    }
    if (status != HistoryStatus::kLocked || waited >= busyTimeoutMs) break;
    sqlite3_sleep(kRetryMs);
  }
  return status;
}

HistoryStatus HistoryStore::OpenAndCheck(const std::string& path, int busyTimeoutMs) {
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return Fail(rc);
  sqlite3_busy_timeout(db_, busyTimeoutMs);
  if (sqlite3_db_readonly(db_, "main") == 1) {
    detail_ = "read-only";
    return HistoryStatus::kReadOnly;
  }
  // Reading the header finds a file that is no database at all.  The three
  // are read in one transaction: another run may be making the schema.
  std::int64_t applicationId = 0;
  std::int64_t objects = 0;
  if ((rc = Exec(db_, "BEGIN")) != SQLITE_OK ||
      (rc = QueryInt(db_, "PRAGMA application_id", &applicationId)) != SQLITE_OK ||
      (rc = QueryInt(db_, "PRAGMA user_version", &foundVersion_)) != SQLITE_OK ||
      (rc = QueryInt(db_, "SELECT count(*) FROM sqlite_master", &objects)) != SQLITE_OK ||
      (rc = Exec(db_, "COMMIT")) != SQLITE_OK) {
    return FailAndRollBack(rc);
  }
  if (applicationId != kHistoryApplicationId &&
      (applicationId != 0 || foundVersion_ != 0 || objects != 0)) {
    detail_ = "application_id " + std::to_string(applicationId);
    return HistoryStatus::kForeign;
  }
  if (foundVersion_ > kHistorySchemaVersion) {
    detail_ = "schema " + std::to_string(foundVersion_);
    return HistoryStatus::kNewer;
  }
  // WAL: a reader never stops a writer, and a writer only waits for another.
  if ((rc = Exec(db_, "PRAGMA journal_mode = WAL")) != SQLITE_OK) return Fail(rc);
  if ((rc = Exec(db_, "PRAGMA synchronous = NORMAL")) != SQLITE_OK) return Fail(rc);
  if (foundVersion_ < kHistorySchemaVersion) return CreateOrUpgrade();
  return HistoryStatus::kOk;
}

HistoryStatus HistoryStore::CreateOrUpgrade() {
  int rc = Exec(db_, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Fail(rc);
  // Another run may have done it while this one waited for the lock.
  std::int64_t version = 0;
  rc = QueryInt(db_, "PRAGMA user_version", &version);
  if (rc == SQLITE_OK && version > kHistorySchemaVersion) {
    Exec(db_, "ROLLBACK");
    detail_ = "schema " + std::to_string(version);
    return HistoryStatus::kNewer;
  }
  if (rc == SQLITE_OK && version < 1) rc = Exec(db_, kSchema1);
  // From version 1: the summaries of every day it holds, in the same
  // transaction, so that a failure leaves it at version 1 as it was.
  if (rc == SQLITE_OK && version < 2) rc = Exec(db_, kSchema2);
  if (rc == SQLITE_OK && version == 1) rc = SumEveryDay(db_);
  if (rc == SQLITE_OK) {
    rc = Exec(db_, "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) +
                       "; PRAGMA user_version = " + std::to_string(kHistorySchemaVersion));
  }
  return Commit(rc);
}

HistoryStatus HistoryStore::HoldsDay(int day, bool* held) {
  *held = false;
  if (db_ == nullptr) return HistoryStatus::kCannotOpen;
  Statement q(db_, "SELECT 1 FROM days WHERE day = ?1");
  q.BindInt(1, day);
  const int rc = q.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail(rc);
  *held = rc == SQLITE_ROW;
  return HistoryStatus::kOk;
}

HistoryStatus HistoryStore::WriteDay(const StoredDay& day) {
  if (db_ == nullptr) return HistoryStatus::kCannotOpen;
  int rc = Exec(db_, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Fail(rc);
  rc = [&] {
    int r;
    for (const char* sql :
         {"DELETE FROM sessions WHERE day = ?1", "DELETE FROM day_logs WHERE day = ?1",
          "DELETE FROM day_links WHERE day = ?1", "DELETE FROM day_hours WHERE day = ?1"}) {
      Statement del(db_, sql);
      del.BindInt(1, day.day);
      if ((r = del.Step()) != SQLITE_DONE) return r;
    }
    Statement dayRow(db_,
                     "INSERT OR REPLACE INTO days(day, written) VALUES(?1, strftime('%s', 'now'))");
    dayRow.BindInt(1, day.day);
    if ((r = dayRow.Step()) != SQLITE_DONE) return r;

    TextIds texts(db_);
    std::vector<std::int64_t> logIds(day.logs.size());
    Statement logRow(db_,
                     "INSERT INTO day_logs(day, log, failed_calls, unended) VALUES(?1, ?2, ?3, ?4)"
                     " ON CONFLICT(day, log) DO UPDATE SET"
                     " failed_calls = failed_calls + excluded.failed_calls,"
                     " unended = unended + excluded.unended");
    for (std::size_t i = 0; i < day.logs.size(); ++i) {
      const StoredLog& log = day.logs[i];
      if ((r = texts.Id(log.name, &logIds[i])) != SQLITE_OK) return r;
      logRow.Reset();
      logRow.BindInt(1, day.day);
      logRow.BindInt(2, logIds[i]);
      logRow.BindInt(3, log.failedCalls);
      logRow.BindInt(4, log.unended);
      if ((r = logRow.Step()) != SQLITE_DONE) return r;
    }

    Statement add(db_,
                  "INSERT INTO sessions(day, inbound, start, finish, ending, listed, address,"
                  " system, speed, sent, received, files_sent, files_received, mailer, host, log)"
                  " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    for (const StoredSession& s : day.sessions) {
      std::int64_t ids[5];
      const std::string_view textsOf[5] = {s.address, s.systemName, s.speed, s.mailer, s.host};
      for (int k = 0; k < 5; ++k) {
        if ((r = texts.Id(textsOf[k], &ids[k])) != SQLITE_OK) return r;
      }
      add.Reset();
      add.BindInt(1, day.day);
      add.BindInt(2, s.inbound ? 1 : 0);
      add.BindInt(3, s.startMinute);
      add.BindIntOrNull(4, s.endMinute, s.endMinute >= 0);
      add.BindInt(5, static_cast<int>(s.end));
      add.BindInt(6, s.listed ? 1 : 0);
      add.BindIntOrNull(7, ids[0], ids[0] != 0);
      add.BindIntOrNull(8, ids[1], ids[1] != 0);
      add.BindIntOrNull(9, ids[2], ids[2] != 0);
      add.BindInt(10, s.sent);
      add.BindInt(11, s.received);
      add.BindInt(12, s.filesSent);
      add.BindInt(13, s.filesReceived);
      add.BindIntOrNull(14, ids[3], ids[3] != 0);
      add.BindIntOrNull(15, ids[4], ids[4] != 0);
      const bool hasLog = s.log >= 0 && static_cast<std::size_t>(s.log) < logIds.size();
      add.BindIntOrNull(16, hasLog ? logIds[s.log] : 0, hasLog);
      if ((r = add.Step()) != SQLITE_DONE) return r;
    }
    return SumDays(db_, day.day, day.day);
  }();
  return Commit(rc);
}

#else  // a build without SQLite: every database is one this build cannot use

HistoryStore::~HistoryStore() = default;

HistoryStatus HistoryStore::Fail(int) {
  return HistoryStatus::kNoSupport;
}

HistoryStatus HistoryStore::Open(const std::string&, int) {
  return HistoryStatus::kNoSupport;
}

HistoryStatus HistoryStore::OpenAndCheck(const std::string&, int) {
  return HistoryStatus::kNoSupport;
}

HistoryStatus HistoryStore::CreateOrUpgrade() {
  return HistoryStatus::kNoSupport;
}

HistoryStatus HistoryStore::HoldsDay(int, bool* held) {
  *held = false;
  return HistoryStatus::kNoSupport;
}

HistoryStatus HistoryStore::WriteDay(const StoredDay&) {
  return HistoryStatus::kNoSupport;
}

#endif

}  // namespace mivok

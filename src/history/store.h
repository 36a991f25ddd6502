// The history: every day's sessions kept in an SQLite database, so that
// reports can look back further than the rotated logs do.
//
// A HistoryStore opens (or makes) the database that [HISTORY] DATABASE names
// and writes one day at a time: all the day's sessions, listed in the
// bulletins or not, the calls that never connected and the sessions that
// never ended, each with the log it came from.  A day is written in one
// transaction that first removes what an earlier run wrote for that day, so
// a run every half hour, a run again with --date or two runs at once leave
// each session in the database once.  The database is in WAL mode with a
// busy timeout, so a report reading it does not stop a run writing it.
//
// Whatever goes wrong with the database (it cannot be opened, it is locked
// past the timeout, corrupt, read-only, not mivok's, or of a newer mivok) is
// a HistoryStatus that the caller reports; nothing here ends the run.  The
// schema is documented in mivok.cfg(5); its version is PRAGMA user_version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

struct sqlite3;

namespace mivok {

// The version of the schema this program writes.
constexpr int kHistorySchemaVersion = 2;
// PRAGMA application_id of a mivok database ("MIVK").
constexpr std::int32_t kHistoryApplicationId = 0x4D49564B;

enum class HistoryStatus : std::uint8_t {
  kOk,
  kNoSupport,   // this build has no SQLite
  kCannotOpen,  // no such directory, no permission, not a file
  kLocked,      // another process held it past the timeout
  kCorrupt,     // not a database at all, or a damaged one
  kReadOnly,    // the file or its directory may not be written
  kForeign,     // a database, but another program's
  kNewer,       // mivok's, of a newer schema than this program knows
  kFailed,      // any other failure of SQLite (disk full, I/O error)
};

// What the notice says of a status (code page 437).
std::string_view HistoryStatusText(HistoryStatus status, Language language = Language::kGerman);

// Days are counted from 1 January 1970 (day 0), as SQLite's
// date(day * 86400, 'unixepoch') reads them.
int DayNumber(const Date& d);
Date DateOfDayNumber(int day);

// How a session ended.
enum class StoredEnd : std::uint8_t { kNormal = 0, kError = 1, kPasswordViolation = 2 };

// One session of a day as the history keeps it.
struct StoredSession {
  bool inbound = true;
  std::int16_t startMinute = 0;  // minutes after the day's midnight
  // Minutes after the same midnight (past 1439 when it ended the next day);
  // -1 when the log gave no end time.
  std::int16_t endMinute = -1;
  StoredEnd end = StoredEnd::kNormal;
  bool listed = true;      // the bulletins list it
  std::string systemName;  // as the remote gave it (control bytes kept)
  std::string address;     // with its @domain, when the log gave one
  std::string speed;       // as the bulletins show it ("14k4", "IP")
  std::int64_t sent = 0;   // bytes
  std::int64_t received = 0;
  std::int32_t filesSent = 0;
  std::int32_t filesReceived = 0;
  std::string mailer;  // binkd: the remote's mailer
  std::string host;    // binkd: the remote's host
  int log = 0;         // index into StoredDay::logs
};

// One log a day's sessions came from, with what it saw of that day besides.
struct StoredLog {
  std::string name;
  std::int32_t failedCalls = 0;  // calls that never connected
  std::int32_t unended = 0;      // sessions of the day without an end
};

struct StoredDay {
  int day = 0;  // DayNumber
  std::vector<StoredLog> logs;
  std::vector<StoredSession> sessions;
};

class HistoryStore {
 public:
  HistoryStore() = default;
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Opens the database at path (a path of this system), making it when
  // there is no such file, and brings an older schema up to this one.
  // busyTimeoutMs is how long a lock of another process is waited for.
  HistoryStatus Open(const std::string& path, int busyTimeoutMs);
  // Whether a run has written the day.
  HistoryStatus HoldsDay(int day, bool* held);
  // Replaces whatever the database holds of day.day by this day.
  HistoryStatus WriteDay(const StoredDay& day);

  // SQLite's words for the last failure, for the sysop who looks closer.
  const std::string& detail() const { return detail_; }
  // The schema version the database had when it was opened.
  int foundVersion() const { return foundVersion_; }
  sqlite3* handle() const { return db_; }

 private:
  HistoryStatus OpenAndCheck(const std::string& path, int busyTimeoutMs);
  HistoryStatus Fail(int code);
  // Fail, after undoing the open transaction.
  HistoryStatus FailAndRollBack(int code);
  // Ends the open transaction: committed when rc (the last step's) is
  // SQLITE_OK and the commit goes through, else rolled back.
  HistoryStatus Commit(int rc);
  HistoryStatus CreateOrUpgrade();

  sqlite3* db_ = nullptr;
  std::string detail_;
  int foundVersion_ = 0;
};

}  // namespace mivok

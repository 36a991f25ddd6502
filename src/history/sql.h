// The little the history needs of SQLite's C interface, made safe to hold.
//
// A Statement is a prepared statement that finalizes itself; Exec runs SQL
// without results; QueryInt reads one number.  Every call returns SQLite's
// result code, for the caller to turn into a HistoryStatus.  The texts the
// database keeps are UTF-8; Utf8Of and Cp437Of convert from and to the
// program's code page 437.
#pragma once

#if MIVOK_HAVE_SQLITE

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace mivok {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The result of preparing it (a statement that failed to prepare fails
  // every step with this code).
  int prepared() const { return prepared_; }
  void Reset();
  void BindInt(int index, std::int64_t value);
  void BindIntOrNull(int index, std::int64_t value, bool present);
  void BindText(int index, std::string_view text);
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step();
  std::int64_t Int64(int column) const;
  bool IsNull(int column) const;
  std::string_view TextAt(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepared_ = SQLITE_OK;
};

int Exec(sqlite3* db, const std::string& sql);
// What a result code of SQLite means to the sysop (store.cpp).
enum class HistoryStatus : std::uint8_t;
HistoryStatus StatusOfCode(int code);
// The first column of the first row, as a number.
int QueryInt(sqlite3* db, const char* sql, std::int64_t* value);
inline int QueryInt(sqlite3* db, const char* sql, int* value) {
  std::int64_t v = 0;
  int rc = QueryInt(db, sql, &v);
  *value = static_cast<int>(v);
  return rc;
}

std::string Utf8Of(std::string_view cp437);
// Characters code page 437 lacks become '?'.
std::string Cp437Of(std::string_view utf8);

}  // namespace mivok

#endif

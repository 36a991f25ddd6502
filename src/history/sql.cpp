// Prepared statements, plain execution and the code page conversion of the
// history's texts.
#include "history/sql.h"

#if MIVOK_HAVE_SQLITE

#include "platform/cp437.h"

namespace mivok {

// A failed prepare is not reported here: its code stays in prepared_ and comes back from the first
// Step. Only the first statement in sql is compiled; text after it is ignored.
Statement::Statement(sqlite3* db, const char* sql) {
  prepared_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

// Needed before a stepped statement is bound again. The bindings outlive the reset, so a parameter
// not bound anew keeps its former value.
void Statement::Reset() {
  sqlite3_reset(stmt_);
}

void Statement::BindInt(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
}

void Statement::BindIntOrNull(int index, std::int64_t value, bool present) {
  if (present) {
    sqlite3_bind_int64(stmt_, index, value);
  } else {
    sqlite3_bind_null(stmt_, index);
  }
}

void Statement::BindText(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so text need not outlive this call.
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int Statement::Step() {
  if (prepared_ != SQLITE_OK) return prepared_;
  return sqlite3_step(stmt_);
}

std::int64_t Statement::Int64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

// Int64 reads a NULL as 0; this tells the two apart.
bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// The view points into SQLite's own memory: copy it before the next Step or Reset, or before the
// statement goes. A NULL reads as empty.
std::string_view Statement::TextAt(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (text == nullptr) return {};
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

int Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

int QueryInt(sqlite3* db, const char* sql, std::int64_t* value) {
  Statement q(db, sql);
  int rc = q.Step();
  if (rc == SQLITE_ROW) {
    *value = q.Int64(0);
    return SQLITE_OK;
  }
  *value = 0;
  // No row at all is a success with the value 0.
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string Utf8Of(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);  // ASCII and the control bytes as they are
    } else {
      out.append(kCp437Utf8[b]);
    }
  }
  return out;
}

std::string Cp437Of(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(utf8[i++]);
      continue;
    }
    char found = '?';
    // One byte, so that the scan moves on even where no form matches.
    std::size_t length = 1;
    for (unsigned k = 0x80; k <= 0xFF; ++k) {
      const std::string_view form = kCp437Utf8[k];
      if (utf8.substr(i, form.size()) == form) {
        found = static_cast<char>(k);
        length = form.size();
        break;
      }
    }
    out.push_back(found);
    // A character code page 437 lacks is one '?', not one per byte.
    if (found == '?') {
      // Skips continuation bytes (10xxxxxx): the euro sign, E2 82 AC, takes length from 1 to 3.
      while (i + length < utf8.size() &&
             (static_cast<unsigned char>(utf8[i + length]) & 0xC0) == 0x80)
        ++length;
    }
    i += length;
  }
  return out;
}

}  // namespace mivok

#endif

// The two session tables: every mail session the run finds, ready formatted.
//
// A table holds up to 600 records in three chunks of 200.  In mivok the chunks
// are reserved at start after a memory check; in mivok2 they are fixed arrays
// that exist with the program.  Records are reached by (chunk, slot) or by a
// position counted from 1 across the chunks.  A record that does not fit is
// counted as dropped; nothing is ever written outside the chunks.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace mivok {

class Platform;
struct Console;

// The widths of a record's fields, which are also the bulletin's columns.
constexpr int kStartWidth = 5;
constexpr int kSystemWidth = 29;
constexpr int kAddressWidth = 17;
constexpr int kSpeedWidth = 4;
constexpr int kSentWidth = 8;
constexpr int kReceivedWidth = 8;

struct SessionRecord {
  Text<kStartWidth> startTime;
  Text<kSystemWidth> systemName;
  Text<kAddressWidth> address;
  Text<kSpeedWidth> speed;
  Text<kSentWidth> sent;
  Text<kReceivedWidth> received;
};
static_assert(sizeof(SessionRecord) == 77, "a record is six counted texts, 77 bytes");

constexpr int kChunkRecords = 200;
constexpr int kChunkCount = 3;
constexpr int kTableCapacity = kChunkRecords * kChunkCount;
constexpr std::size_t kChunkBytes = sizeof(SessionRecord) * kChunkRecords;  // 15400

struct SessionTable {
  SessionRecord* chunks[kChunkCount] = {};  // chunk c (1-based) is chunks[c - 1]
  std::uint16_t fillCount = 0;              // records in the chunk being filled
  std::uint16_t fillChunk = 1;              // the chunk being filled, 1..3
  std::uint32_t dropped = 0;                // sessions that found the table full
  // The bytes of the sessions listed, exact, for the web page's totals: the
  // records hold them only as rounded texts.
  double sentBytes = 0;
  double receivedBytes = 0;
};

// Both directions' tables of a run.
struct SessionTables {
  SessionTable inbound;
  SessionTable outbound;
  bool reserved = false;  // the chunks came from the platform and go back to it
};

// Records that exist with the program: mivok2's tables.
struct FixedSessionRecords {
  SessionRecord inbound[kTableCapacity];
  SessionRecord outbound[kTableCapacity];
};

// Memory check and reservation of the chunks (mivok).  Ends the run with 333
// when memory is short.
void ReserveSessionTables(SessionTables& tables, Platform& sys);
// "mivok benötigt N Bytes mehr Speicher!" and the end of the run with 333.
[[noreturn]] void StopForMemory(Platform& sys, std::size_t missing);
// Points the chunks at fixed records (mivok2): no reservation, no check.
void UseFixedSessionTables(SessionTables& tables, FixedSessionRecords& records);
// Empties all six fields of every record of both tables.
void ClearSessionTables(SessionTables& tables);
// fillCount 0, fillChunk 1 (no session dropped, no bytes) in both tables.
void ResetSessionTables(SessionTables& tables);
// Appends one record, each text cut to its field; returns false (and counts
// the session as dropped) when the table already holds 600 records.
bool AppendSession(SessionTable& table, std::string_view startTime, std::string_view systemName,
                   std::string_view address, std::string_view speed, std::string_view sent,
                   std::string_view received);
// Gives reserved chunks back; fixed records stay.
void ReleaseSessionTables(SessionTables& tables, Platform& sys);
// One line per direction that dropped sessions, at the cursor: the bulletins
// hold only the first 600 of that direction.
void ReportDroppedSessions(const SessionTables& tables, Console& con);

// Number of records n = (fillChunk - 1) * 200 + fillCount.
int TableCount(const SessionTable& table);
int ChunkOf(int position);  // (k - 1) div 200 + 1
int SlotOf(int position);   // (k - 1) mod 200 + 1
SessionRecord& RecordAt(SessionTable& table, int position);
const SessionRecord& RecordAt(const SessionTable& table, int position);

}  // namespace mivok

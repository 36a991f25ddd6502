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

struct Run;

struct SessionRecord {
  Text<5> startTime;
  Text<29> systemName;
  Text<17> address;
  Text<4> speed;
  Text<8> sent;
  Text<8> received;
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
};

// Memory check and reservation (mivok); in mivok2 points the chunks at the
// program's fixed arrays.  Ends the run with 333 when memory is short.
void ReserveSessionTables(Run& run);
// Empties all six fields of every record of both tables.
void ClearSessionTables(Run& run);
// fillCount 0, fillChunk 1 (and no session dropped) in both tables.
void ResetSessionTables(Run& run);
// Appends one record, each text cut to its field; returns false (and counts
// the session as dropped) when the table already holds 600 records.
bool AppendSession(SessionTable& table, std::string_view startTime, std::string_view systemName,
                   std::string_view address, std::string_view speed, std::string_view sent,
                   std::string_view received);
void ReleaseSessionTables(Run& run);
// One line per direction that dropped sessions, at the cursor: the bulletins
// hold only the first 600 of that direction.
void ReportDroppedSessions(Run& run);

// Number of records n = (fillChunk - 1) * 200 + fillCount.
int TableCount(const SessionTable& table);
int ChunkOf(int position);  // (k - 1) div 200 + 1
int SlotOf(int position);   // (k - 1) mod 200 + 1
SessionRecord& RecordAt(SessionTable& table, int position);
const SessionRecord& RecordAt(const SessionTable& table, int position);

}  // namespace mivok

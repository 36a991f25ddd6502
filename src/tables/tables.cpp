// Session tables: reservation, clearing, appending, positions.
#include "tables/tables.h"

#include "platform/platform.h"
#include "text/helpers.h"

namespace mivok {

namespace {

// The console's texts, German and English.
constexpr Phrase kNeeds{"mivok ben\x94tigt ", "mivok needs "};
constexpr Phrase kMoreMemory{" Bytes mehr Speicher!", " more bytes of memory!"};
constexpr Phrase kNotice{"  Hinweis: ", "  Note: "};
constexpr Phrase kInbound{"eingehende", "inbound"};
constexpr Phrase kOutbound{"ausgehende", "outbound"};
constexpr Phrase kMissing{" Sitzungen fehlen im Bulletin (max. 600).",
                          " sessions missing from the bulletin (max. 600)."};

}  // namespace

// Cuts each 600-record array into three runs of 200: chunks[1] starts at record 200 and chunks[2]
// at record 400. The tables only borrow the records, so these must outlive them.
void UseFixedSessionTables(SessionTables& tables, FixedSessionRecords& records) {
  for (int c = 0; c < kChunkCount; ++c) {
    tables.inbound.chunks[c] = records.inbound + c * kChunkRecords;
    tables.outbound.chunks[c] = records.outbound + c * kChunkRecords;
  }
  // This flag is what makes ReleaseSessionTables leave the borrowed records alone.
  tables.reserved = false;
}

void StopForMemory(Platform& sys, std::size_t missing) {
  const Language language = sys.console().language;
  Str msg(kNeeds(language));
  msg.Append(DecimalText(static_cast<std::int64_t>(missing)).view());
  msg.Append(kMoreMemory(language));
  ConWrite(sys.console(), msg.view());
  ConLineEnd(sys.console());
  EndRun(sys, 333);
}

// When the first check already fails, no chunk is asked for and StopForMemory ends the run before
// a null pointer could reach the tables.
void ReserveSessionTables(SessionTables& tables, Platform& sys) {
  const std::size_t needed = 2 * kChunkCount * kChunkBytes;
  std::size_t largest = sys.LargestFreeBlock(needed);
  void* blocks[2 * kChunkCount] = {};
  if (largest >= needed) {
    // Inbound 1, outbound 1, inbound 2, ... as the chunks are released.
    for (int i = 0; i < 2 * kChunkCount; ++i) {
      blocks[i] = sys.Reserve(kChunkBytes);
      if (blocks[i] == nullptr) {
        // From here largest means the bytes actually obtained. A refusal at i = 3 leaves 3 * 15400
        // = 46200, so the message asks for 92400 - 46200 = 46200 more.
        largest = 0;
        for (int k = 0; k < i; ++k) largest += kChunkBytes;
        break;
      }
    }
  }
  if (largest < needed) StopForMemory(sys, needed - largest);
  for (int c = 0; c < kChunkCount; ++c) {
    // Even entries are inbound and odd ones outbound, so blocks[4] is the third inbound chunk.
    tables.inbound.chunks[c] = static_cast<SessionRecord*>(blocks[2 * c]);
    tables.outbound.chunks[c] = static_cast<SessionRecord*>(blocks[2 * c + 1]);
  }
  tables.reserved = true;
}

// Writes through the chunk pointers, so the chunks must be in place first. Fill positions stay as
// they are; ResetSessionTables sets those back.
void ClearSessionTables(SessionTables& tables) {
  for (int c = 0; c < kChunkCount; ++c)
    for (int s = 0; s < kChunkRecords; ++s) {
      tables.outbound.chunks[c][s] = SessionRecord{};
      tables.inbound.chunks[c][s] = SessionRecord{};
    }
}

void ResetSessionTables(SessionTables& tables) {
  for (SessionTable* t : {&tables.inbound, &tables.outbound}) {
    t->fillCount = 0;
    // Chunks count from 1: with fillChunk 1 and fillCount 0, TableCount gives 0.
    t->fillChunk = 1;
    t->dropped = 0;
    t->sentBytes = 0;
    t->receivedBytes = 0;
  }
}

bool AppendSession(SessionTable& t, std::string_view startTime, std::string_view systemName,
                   std::string_view address, std::string_view speed, std::string_view sent,
                   std::string_view received) {
  // Must come before the step to the next chunk: at 600 records the position is chunk 3, slot 200,
  // and the step would lead to a fourth chunk that does not exist.
  if (TableCount(t) >= kTableCapacity) {
    ++t.dropped;
    return false;
  }
  // The step waits for a record that needs it, so after 200 appends the position is still chunk 1,
  // slot 200. The 201st goes to chunk 2, slot 1.
  if (t.fillCount == kChunkRecords) {
    t.fillCount = 0;
    ++t.fillChunk;
  }
  ++t.fillCount;
  // Both counters are 1-based and already advanced here, hence the two subtractions: record 201 is
  // chunks[1][0].
  SessionRecord& r = t.chunks[t.fillChunk - 1][t.fillCount - 1];
  r.startTime = startTime;
  r.systemName = systemName;
  r.address = address;
  r.speed = speed;
  r.sent = sent;
  r.received = received;
  return true;
}

namespace {

void ReportDropped(Console& con, const SessionTable& table, const Phrase& direction) {
  if (table.dropped == 0) return;
  Str line(kNotice(con.language));
  line.Append(DecimalText(table.dropped).view());
  line.Append(" ");
  line.Append(direction(con.language));
  // At most 79 columns, whatever the count: the row must not wrap.
  line.Append(kMissing(con.language));
  ConWrite(con, line.view());
  ConLineEnd(con);
}

}  // namespace

void ReportDroppedSessions(const SessionTables& tables, Console& con) {
  ReportDropped(con, tables.inbound, kInbound);
  ReportDropped(con, tables.outbound, kOutbound);
}

void ReleaseSessionTables(SessionTables& tables, Platform& sys) {
  // Also makes a second release harmless, as the flag is cleared below.
  if (!tables.reserved) return;
  for (int c = 0; c < kChunkCount; ++c) {
    // Alternates the directions exactly as the chunks were reserved.
    sys.Release(tables.inbound.chunks[c]);
    tables.inbound.chunks[c] = nullptr;
    sys.Release(tables.outbound.chunks[c]);
    tables.outbound.chunks[c] = nullptr;
  }
  tables.reserved = false;
}

int TableCount(const SessionTable& t) {
  return (t.fillChunk - 1) * kChunkRecords + t.fillCount;
}
int ChunkOf(int position) {
  // Taking 1 off first keeps the last record of a chunk in it: 400 gives 399 / 200 + 1 = 2, where
  // 400 / 200 + 1 would give 3.
  return (position - 1) / kChunkRecords + 1;
}
int SlotOf(int position) {
  return (position - 1) % kChunkRecords + 1;
}

// The position is not checked: it must lie in 1..600, and the chunks must be set.
SessionRecord& RecordAt(SessionTable& t, int position) {
  return t.chunks[ChunkOf(position) - 1][SlotOf(position) - 1];
}
const SessionRecord& RecordAt(const SessionTable& t, int position) {
  return t.chunks[ChunkOf(position) - 1][SlotOf(position) - 1];
}

}  // namespace mivok

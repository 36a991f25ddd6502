// Session tables: reservation, clearing, appending, positions.
#include "driver/tables.h"

#include "driver/run.h"
#include "platform/platform.h"
#include "text/helpers.h"

namespace mivok {

// Keeps the inbound and outbound sessions in two tables of three chunks each. Reservation has to
// come first, because clearing, appending and lookup all go through the chunk pointers it sets.
// Appending fills the chunks in order and moves the fill marks; TableCount turns these marks into
// a count, and RecordAt splits a position into chunk and slot. Releasing ends the use of reserved
// chunks and leaves their pointers null.
void ReserveSessionTables(Run& run) {
  if (run.variant->fixedTables) {
    for (int c = 0; c < kChunkCount; ++c) {
      run.inbound.chunks[c] = run.fixedInbound + c * kChunkRecords;
      run.outbound.chunks[c] = run.fixedOutbound + c * kChunkRecords;
    }
    return;
  }
  // Six chunks of 15400 bytes, 92400 in all.
  const std::size_t needed = 2 * kChunkCount * kChunkBytes;
  std::size_t largest = run.sys->LargestFreeBlock(needed);
  void* blocks[2 * kChunkCount] = {};
  if (largest >= needed) {
    // Inbound 1, outbound 1, inbound 2, ... as the chunks are released.
    for (int i = 0; i < 2 * kChunkCount; ++i) {
      blocks[i] = run.sys->Reserve(kChunkBytes);
      // largest becomes what was really obtained, so that the message below names the shortfall: a
      // failure at i = 4 leaves 61600, and 30800 bytes are reported as lacking.
      if (blocks[i] == nullptr) {
        largest = 0;
        for (int k = 0; k < i; ++k) largest += kChunkBytes;
        break;
      }
    }
  }
  if (largest < needed) {
    Str msg("mivok ben\x94tigt ");
    msg.Append(DecimalText(static_cast<std::int64_t>(needed - largest)).view());
    msg.Append(" Bytes mehr Speicher!");
    ConWrite(*run.con, msg.view());
    ConLineEnd(*run.con);
    EndRun(*run.sys, 333);
  }
  for (int c = 0; c < kChunkCount; ++c) {
    run.inbound.chunks[c] = static_cast<SessionRecord*>(blocks[2 * c]);
    run.outbound.chunks[c] = static_cast<SessionRecord*>(blocks[2 * c + 1]);
  }
}

void ClearSessionTables(Run& run) {
  for (int c = 0; c < kChunkCount; ++c)
    for (int s = 0; s < kChunkRecords; ++s) {
      run.outbound.chunks[c][s] = SessionRecord{};
      run.inbound.chunks[c][s] = SessionRecord{};
    }
}

// Only the marks go back; the records keep their old text until AppendSession overwrites all six
// fields.
void ResetSessionTables(Run& run) {
  for (SessionTable* t : {&run.inbound, &run.outbound}) {
    t->fillCount = 0;
    t->fillChunk = 1;
    t->dropped = 0;
  }
}

bool AppendSession(SessionTable& t, std::string_view startTime, std::string_view systemName,
                   std::string_view address, std::string_view speed, std::string_view sent,
                   std::string_view received) {
  // Tested before the step to the next chunk: at 600 records the marks stand at chunk 3 and count
  // 200, and that step would make fillChunk 4, past the last chunk pointer.
  if (TableCount(t) >= kTableCapacity) {
    ++t.dropped;
    return false;
  }
  if (t.fillCount == kChunkRecords) {
    t.fillCount = 0;
    ++t.fillChunk;
  }
  ++t.fillCount;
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

void ReportDropped(Console& con, const SessionTable& table, const char* direction) {
  if (table.dropped == 0) return;
  Str line("  Hinweis: ");
  line.Append(DecimalText(table.dropped).view());
  line.Append(" ");
  line.Append(direction);
  line.Append(" Sitzungen passten nicht mehr in die Tabelle (max. 600).");
  ConWrite(con, line.view());
  ConLineEnd(con);
}

}  // namespace

void ReportDroppedSessions(Run& run) {
  ReportDropped(*run.con, run.inbound, "eingehende");
  ReportDropped(*run.con, run.outbound, "ausgehende");
}

void ReleaseSessionTables(Run& run) {
  // Fixed chunks point into the run's own arrays and never came from Reserve, so they must not go
  // to Release.
  if (run.variant->fixedTables) return;
  for (int c = 0; c < kChunkCount; ++c) {
    run.sys->Release(run.inbound.chunks[c]);
    run.inbound.chunks[c] = nullptr;
    run.sys->Release(run.outbound.chunks[c]);
    run.outbound.chunks[c] = nullptr;
  }
}

int TableCount(const SessionTable& t) {
  return (t.fillChunk - 1) * kChunkRecords + t.fillCount;
}
// Position 200 is chunk 1, slot 200; position 201 is chunk 2, slot 1.
int ChunkOf(int position) {
  return (position - 1) / kChunkRecords + 1;
}
int SlotOf(int position) {
  return (position - 1) % kChunkRecords + 1;
}

// position has to lie in 1..600; beyond TableCount it reaches a record not filled since the last
// reset.
SessionRecord& RecordAt(SessionTable& t, int position) {
  return t.chunks[ChunkOf(position) - 1][SlotOf(position) - 1];
}
const SessionRecord& RecordAt(const SessionTable& t, int position) {
  return t.chunks[ChunkOf(position) - 1][SlotOf(position) - 1];
}

}  // namespace mivok

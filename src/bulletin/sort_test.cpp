// The session sort: the order it leaves, equal start times included, over
// ranges that cross the chunks of a table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "tables/tables.h"

namespace mivok {
namespace {

// A table over chunks of its own; each record carries its key as start time
// and a label as system name, so the order of equal keys can be seen.
struct TestTable {
  std::vector<SessionRecord> storage = std::vector<SessionRecord>(kTableCapacity);
  SessionTable table;

  TestTable() {
    for (int c = 0; c < kChunkCount; ++c) table.chunks[c] = storage.data() + c * kChunkRecords;
  }
  void Add(const std::string& key, const std::string& label) {
    ASSERT_TRUE(AppendSession(table, key, label, "", "", "", ""));
  }
  std::string Labels() const {
    std::string out;
    for (int k = 1; k <= TableCount(table); ++k) {
      if (!out.empty()) out += ' ';
      out += std::string(RecordAt(table, k).systemName.view());
    }
    return out;
  }
};

struct SortCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> records;  // key, label
  int first;
  int last;  // 0: the whole table
  std::string expected;
};

TEST(SortSessionsTest, OrderOfTheRecords) {
  const SortCase cases[] = {
      {"one record", {{"12:00", "a"}}, 1, 0, "a"},
      {"already ascending", {{"01:00", "a"}, {"02:00", "b"}, {"03:00", "c"}}, 1, 0, "a b c"},
      {"descending", {{"23:59", "a"}, {"12:00", "b"}, {"00:00", "c"}}, 1, 0, "c b a"},
      {"two equal keys swap", {{"10:00", "a"}, {"10:00", "b"}}, 1, 0, "b a"},
      {"three equal keys reverse", {{"10:00", "a"}, {"10:00", "b"}, {"10:00", "c"}}, 1, 0, "c b a"},
      {"four equal keys",
       {{"10:00", "a"}, {"10:00", "b"}, {"10:00", "c"}, {"10:00", "d"}},
       1,
       0,
       "c d a b"},
      // The middle record's key gives the pivot: the later first record is
      // exchanged with the last, the two equal ones stay as that leaves them.
      {"equal keys behind a later first record",
       {{"01:00", "a"}, {"00:00", "b"}, {"00:00", "c"}},
       1,
       0,
       "c b a"},
      {"empty key first", {{"00:00", "a"}, {"", "b"}, {"00:01", "c"}}, 1, 0, "b a c"},
      {"shorter prefix is smaller", {{"10:0", "a"}, {"10:00", "b"}, {"1", "c"}}, 1, 0, "c a b"},
      {"unsigned bytes: high codes after digits", {{"\x81", "a"}, {"99:99", "b"}}, 1, 0, "b a"},
      {"mixed with equal keys",
       {{"08:15", "a"}, {"07:00", "b"}, {"08:15", "c"}, {"06:30", "d"}, {"08:15", "e"}},
       1,
       0,
       "d b e a c"},
      {"only the given range moves",
       {{"09:00", "a"}, {"05:00", "b"}, {"04:00", "c"}, {"03:00", "d"}, {"01:00", "e"}},
       2,
       4,
       "a d c b e"},
  };
  for (const auto& c : cases) {
    TestTable t;
    for (const auto& [key, label] : c.records) t.Add(key, label);
    const int last = c.last ? c.last : TableCount(t.table);
    SortSessions(t.table, static_cast<std::int16_t>(c.first), static_cast<std::int16_t>(last));
    EXPECT_EQ(t.Labels(), c.expected) << c.name;
  }
}

std::string TimeOf(int minutes) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60 % 24, minutes % 60);
  return buf;
}

TEST(SortSessionsTest, EarlyRecordInChunkThreeMovesToTheFront) {
  TestTable t;
  for (int k = 1; k <= 450; ++k) t.Add(TimeOf(100 + k), "r" + std::to_string(k));
  t.Add("00:01", "early");  // position 451, chunk 3
  SortSessions(t.table, 1, 451);
  EXPECT_EQ(RecordAt(t.table, 1).systemName.view(), "early");
  EXPECT_EQ(RecordAt(t.table, 2).systemName.view(), "r1");
  EXPECT_EQ(RecordAt(t.table, 451).systemName.view(), "r450");
}

TEST(SortSessionsTest, FullTableOf600IsSortedWholeRecordsKeptTogether) {
  TestTable t;
  // A scattered order with many equal keys (1440 minutes, 600 records).
  for (int k = 0; k < kTableCapacity; ++k) {
    int minutes = (k * 367) % 1440 / 3 * 3;
    t.Add(TimeOf(minutes), TimeOf(minutes));  // the label repeats the key
    RecordAt(t.table, k + 1).sent = std::to_string(k);
  }
  SortSessions(t.table, 1, static_cast<std::int16_t>(kTableCapacity));
  std::vector<bool> seen(kTableCapacity, false);
  for (int k = 1; k <= kTableCapacity; ++k) {
    const SessionRecord& r = RecordAt(t.table, k);
    if (k > 1) {
      EXPECT_LE(RecordAt(t.table, k - 1).startTime.view(), r.startTime.view()) << k;
    }
    EXPECT_EQ(r.systemName.view(), r.startTime.view()) << "record torn apart at " << k;
    int original = std::stoi(std::string(r.sent.view()));
    EXPECT_FALSE(seen[original]) << "record " << original << " twice";
    seen[original] = true;
  }
}

}  // namespace
}  // namespace mivok

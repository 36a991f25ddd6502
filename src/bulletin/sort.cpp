// Putting a session table in order of start time.
//
// A recursive quicksort over record positions 1..600, which cross the three
// chunks of a table.  The middle record gives the pivot, both scans stop on
// keys equal to it and such records are exchanged too; the order it leaves
// among equal start times is what the bulletins show, so the steps are kept
// exactly as they are (left part first, exchange also when i = j).
#include "bulletin/bulletin.h"
#include "tables/tables.h"

namespace mivok {

namespace {

// Negative, zero or positive as a is before, equal to or after b: by unsigned
// byte values, a text that is the beginning of the other coming first.
int CompareKeys(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t k = 0; k < n; ++k) {
    auto ca = static_cast<unsigned char>(a[k]);
    auto cb = static_cast<unsigned char>(b[k]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void Sort(SessionTable& table, std::int16_t left, std::int16_t right) {
  std::int16_t i = left;
  std::int16_t j = right;
  // A copy: records move while the scans run, the pivot key must not.
  const Text<5> pivot = RecordAt(table, (left + right) / 2).startTime;
  do {
    while (CompareKeys(RecordAt(table, i).startTime.view(), pivot.view()) < 0) ++i;
    while (CompareKeys(RecordAt(table, j).startTime.view(), pivot.view()) > 0) --j;
    if (i <= j) {
      SessionRecord& a = RecordAt(table, i);
      SessionRecord& b = RecordAt(table, j);
      const SessionRecord held = a;
      a = b;
      b = held;
      ++i;
      --j;
    }
  } while (i <= j);
  if (left < j) Sort(table, left, j);
  if (i < right) Sort(table, i, right);
}

}  // namespace

void SortSessions(SessionTable& table, std::int16_t first, std::int16_t last) {
  Sort(table, first, last);
}

}  // namespace mivok

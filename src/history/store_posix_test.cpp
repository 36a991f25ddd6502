// Two runs writing the same day into the history at once, as two processes:
// both finish, and the day holds the rows of one of them, whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "history/store.h"
#include "support/temp_dir.h"

#if MIVOK_HAVE_SQLITE
#include "history/sql.h"

namespace mivok {
namespace {

StoredDay DayOfRun(int run, int sessions) {
  StoredDay d;
  d.day = 20803;
  d.logs.push_back({"FD" + std::to_string(run) + ".LOG", run, 0});
  for (int i = 0; i < sessions; ++i) {
    StoredSession s;
    s.startMinute = static_cast<std::int16_t>(run);  // which run wrote the row
    s.address = "2:240/" + std::to_string(i);
    s.systemName = "System " + std::to_string(i);
    d.sessions.push_back(s);
  }
  return d;
}

TEST(HistoryStoreProcessesTest, TwoRunsAtOnceBothFinishAndTheDayIsWrittenOnce) {
  test::TempDir dir("mivok-history");
  const std::string path = dir / "history.db";
  // Both start from nothing: making the schema is raced for as well.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t children[2];
  const int sizes[2] = {3000, 2000};
  for (int run = 0; run < 2; ++run) {
    children[run] = fork();
    ASSERT_GE(children[run], 0);
    if (children[run] == 0) {
      char go;
      // Both wait for the parent's word, so that they start together.
      if (read(ready[0], &go, 1) != 1) _exit(90);
      HistoryStore store;
      if (store.Open(path, 30000) != HistoryStatus::kOk) {
        fprintf(stderr, "open: %s\n", store.detail().c_str());
        _exit(91);
      }
      if (store.WriteDay(DayOfRun(run + 1, sizes[run])) != HistoryStatus::kOk) _exit(92);
      _exit(0);
    }
  }
  ASSERT_EQ(write(ready[1], "gg", 2), 2);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  close(ready[0]);
  close(ready[1]);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::int64_t rows = 0, runs = 0, logs = 0, run = 0;
  EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM sessions", &rows), SQLITE_OK);
  EXPECT_EQ(QueryInt(db, "SELECT count(DISTINCT start) FROM sessions", &runs), SQLITE_OK);
  EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM day_logs", &logs), SQLITE_OK);
  EXPECT_EQ(QueryInt(db, "SELECT min(start) FROM sessions", &run), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(logs, 1);
  ASSERT_TRUE(run == 1 || run == 2);
  EXPECT_EQ(rows, sizes[run - 1]);
}

}  // namespace
}  // namespace mivok
#endif

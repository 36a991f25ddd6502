// The set commit on the in-memory platform: a failure at each step of it
// puts every old file back, and a run killed at each step leaves a journal
// from which the next run makes the set whole again.
#include "platform/replace_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/platform_memory.h"

namespace mivok {
namespace {

// A run killed outright: nothing of it runs any more, not even its ends.
struct Killed {};

constexpr const char* kDir = "C:\\OUT\\";

class ReplaceSetTest : public ::testing::Test {
 protected:
  // Eight targets, as two bulletins with three forms each; the last is new.
  std::vector<std::string> names = {"IN.AVT",  "IN.ANS",  "IN.ASC",  "IN.HTM",
                                    "OUT.AVT", "OUT.ANS", "OUT.ASC", "OUT.HTM"};
  MemoryPlatform sys;
  std::vector<FileHandle> handles;

  std::string Path(const std::string& name) const { return std::string(kDir) + name; }
  bool Old(int i) const { return i != 7; }

  // Yesterday's set and nothing else, no faults planned.
  void SetUp() override {
    sys.plan.Clear();
    for (const std::string& f : sys.Files("C:\\OUT")) sys.Remove(f);
    sys.AddDirectory("C:\\OUT");
    for (int i = 0; i < 8; ++i)
      if (Old(i)) sys.AddFile(Path(names[i]), "yesterday " + names[i]);
  }

  // Today's eight new files, written and not yet in place.
  void WriteToday() {
    handles.clear();
    for (const std::string& n : names) {
      FileHandle h = kNoFile;
      ASSERT_EQ(sys.CreateReplacement(Path(n), &h), kErrNone);
      const std::string bytes = "today " + n;
      ASSERT_EQ(sys.Write(h, bytes.data(), bytes.size()), kErrNone);
      handles.push_back(h);
    }
  }

  CommitResult Commit(bool* inPlace) {
    return CommitReplacements(sys, kDir, handles.data(), static_cast<int>(handles.size()), inPlace);
  }

  // Every file of the set is yesterday's (the new one absent), or today's;
  // and nothing else is in the directory.
  void ExpectWhole(bool today) {
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i) {
      if (today || Old(i)) {
        expected.push_back(Path(names[i]));
        EXPECT_EQ(sys.Contents(Path(names[i])), (today ? "today " : "yesterday ") + names[i]);
      }
    }
    std::vector<std::string> files = sys.Files("C:\\OUT");
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    EXPECT_EQ(sys.OpenHandles(), std::vector<std::string>{});
    EXPECT_FALSE(sys.breaksHeld);
  }
};

TEST_F(ReplaceSetTest, AllAreReplacedAndNothingIsLeft) {
  WriteToday();
  bool inPlace[8];
  const CommitResult r = Commit(inPlace);
  EXPECT_EQ(r.error, kErrNone);
  ExpectWhole(true);
  for (bool p : inPlace) EXPECT_FALSE(p);
  EXPECT_EQ(sys.holds, 1);
}

// A rename that fails at any position puts back every file replaced before
// it; the new files, the second names and the journal all go.
TEST_F(ReplaceSetTest, ARenameThatFailsAnywherePutsEveryOldFileBack) {
  for (int position = 1; position <= 8; ++position) {
    SCOPED_TRACE("rename " + std::to_string(position));
    SetUp();
    WriteToday();
    sys.plan.Clear();
    sys.plan.Fail(Op::kRename, position, kErrPathNotFound);
    bool inPlace[8];
    const CommitResult r = Commit(inPlace);
    EXPECT_EQ(r.error, kErrPathNotFound);
    EXPECT_EQ(r.failed, position - 1);
    ExpectWhole(false);
    sys.plan.Clear();
  }
}

// Before the first rename: a journal, a second name or a new file that
// cannot be finished leaves every old file as it was.
TEST_F(ReplaceSetTest, FailuresBeforeTheRenamesChangeNothing) {
  const struct {
    const char* what;
    Op op;
    int nth;
    std::string path;
    int failed;
  } cases[] = {
      {"journal create", Op::kCreate, 1, "", -1},
      {"journal write", Op::kWrite, 3, "", -1},
      {"journal flush", Op::kFlush, 1, "", -1},
      {"a new file's close", Op::kClose, 5, "", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    WriteToday();
    sys.plan.Clear();
    sys.plan.Fail(c.op, c.nth, kErrDiskWrite, c.path);
    bool inPlace[8];
    const CommitResult r = Commit(inPlace);
    EXPECT_EQ(r.error, kErrDiskWrite);
    EXPECT_EQ(r.failed, c.failed);
    sys.plan.Clear();
    // The new files not yet settled go at the end of the run.
    EXPECT_THROW(sys.Exit(r.error), RunEnded);
    ExpectWhole(false);
  }
}

// A directory that may not be written to (its files may be, and go in
// place) takes no journal: the set goes without one.  Any other failure to
// make the journal keeps the old set (above).
TEST_F(ReplaceSetTest, ADirectoryThatRefusesTheJournalGoesWithoutOne) {
  for (int refusal : {kErrAccessDenied, kErrWriteProtected}) {
    SCOPED_TRACE(refusal);
    SetUp();
    WriteToday();
    sys.plan.Clear();
    sys.plan.Fail(Op::kCreate, 1, refusal, Path(".mivok-1.jnl"));
    bool inPlace[8];
    const CommitResult r = Commit(inPlace);
    EXPECT_EQ(r.error, kErrNone);
    EXPECT_EQ(std::string(r.journal.view()), "");
    sys.plan.Clear();
    ExpectWhole(true);
  }
}

// Where no second name can be made (a file system without links), the old
// file is copied; where not even that works, nothing is replaced.
TEST_F(ReplaceSetTest, SecondNamesAreCopiesWhereLinksFail) {
  WriteToday();
  sys.plan.FailFrom(Op::kLink, 1, kErrAccessDenied);
  bool inPlace[8];
  EXPECT_EQ(Commit(inPlace).error, kErrNone);
  ExpectWhole(true);

  SetUp();
  WriteToday();
  sys.plan.Clear();
  sys.plan.FailFrom(Op::kLink, 1, kErrAccessDenied).Fail(Op::kCreate, 3, kErrDiskWrite);
  const CommitResult r = Commit(inPlace);
  EXPECT_EQ(r.error, kErrDiskWrite);
  EXPECT_EQ(r.failed, 1);
  sys.plan.Clear();
  ExpectWhole(false);
  // A copy whose close fails is no second name either.
  SetUp();
  WriteToday();
  sys.plan.Clear();
  sys.plan.FailFrom(Op::kLink, 1, kErrAccessDenied)
      .Fail(Op::kClose, 1, kErrDiskWrite, Path("IN.ASC.mivok-1.old"));
  const CommitResult closed = Commit(inPlace);
  EXPECT_EQ(closed.error, kErrDiskWrite);
  EXPECT_EQ(closed.failed, 2);
  sys.plan.Clear();
  ExpectWhole(false);
}

// A request to end that comes while the files are renamed waits until all
// are in place.
TEST_F(ReplaceSetTest, ARequestToEndWaitsForTheLastRename) {
  volatile std::sig_atomic_t pending = 0;
  sys.console().breakFlag = &pending;
  WriteToday();
  sys.plan.Before(Op::kRename, 1, [&] { pending = kEndRequest + 15; });
  bool inPlace[8];
  try {
    Commit(inPlace);
    ADD_FAILURE() << "the request to end was not acted on";
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.signal, 15);
  }
  ExpectWhole(true);
}

// Killed before the nth rename (after the last one, before the second names
// went, for n = 9), the next run puts the old set back from the journal.
TEST_F(ReplaceSetTest, TheNextRunUndoesACommitKilledAnywhere) {
  for (int position = 1; position <= 9; ++position) {
    SCOPED_TRACE("killed before rename " + std::to_string(position));
    SetUp();
    WriteToday();
    sys.plan.Clear();
    if (position <= 8) {
      sys.plan.Before(Op::kRename, position, [] { throw Killed(); });
    } else {
      sys.plan.Before(Op::kRemove, 1, [] { throw Killed(); });
    }
    bool inPlace[8];
    EXPECT_THROW(Commit(inPlace), Killed);
    sys.plan.Clear();
    sys.KillProcess();
    LongPath failed;
    EXPECT_EQ(RecoverInterruptedCommits(sys, kDir, &failed), kErrNone);
    ExpectWhole(false);
  }
}

// A journal cut short names no file that was renamed: only its leftovers go.
// A target that another run replaced since stays that run's.
TEST_F(ReplaceSetTest, RecoveryKeepsWhatItMustNotTouch) {
  WriteToday();
  sys.plan.Before(Op::kWrite, 20, [] { throw Killed(); });  // within the journal
  bool inPlace[8];
  EXPECT_THROW(Commit(inPlace), Killed);
  sys.plan.Clear();
  sys.KillProcess();
  LongPath failed;
  EXPECT_EQ(RecoverInterruptedCommits(sys, kDir, &failed), kErrNone);
  for (int i = 0; i < 8; ++i) {
    if (Old(i)) {
      EXPECT_EQ(sys.Contents(Path(names[i])), "yesterday " + names[i]);
    }
  }
  for (const std::string& f : sys.Files("C:\\OUT"))
    EXPECT_EQ(f.find(".jnl"), std::string::npos) << f;

  SetUp();
  WriteToday();
  sys.plan.Before(Op::kRename, 3, [] { throw Killed(); });
  EXPECT_THROW(Commit(inPlace), Killed);
  sys.plan.Clear();
  sys.KillProcess();
  sys.Remove(Path("IN.AVT"));  // replaced whole since
  sys.AddFile(Path("IN.AVT"), "another run's");
  EXPECT_EQ(RecoverInterruptedCommits(sys, kDir, &failed), kErrNone);
  EXPECT_EQ(sys.Contents(Path("IN.AVT")), "another run's");
  EXPECT_EQ(sys.Contents(Path("IN.ANS")), "yesterday IN.ANS");
}

// A journal is acted on only when it was written to its end mark: one torn
// before it puts nothing back, even where its files stand as they would once
// the set was in place (the target the new file, a second name beside it);
// its second names and new files go all the same.  The same journal with
// its end mark puts the old file back, for either way a file was put in
// place.
TEST_F(ReplaceSetTest, OnlyAJournalWrittenToItsEndPutsFilesBack) {
  auto name = [](const std::string& s) { return std::to_string(s.size()) + ":" + s + "\n"; };
  const struct {
    const char* what;
    bool inPlace;
    bool endMark;
    std::string after;
  } cases[] = {
      {"renamed, torn", false, false, "today IN.AVT"},
      {"copied in, torn", true, false, "today IN.AVT"},
      {"renamed, whole", false, true, "yesterday IN.AVT"},
      {"copied in, whole", true, true, "yesterday IN.AVT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const std::string target = Path("IN.AVT"), temp = target + ".mivok-7.tmp",
                      keep = target + ".mivok-7.old", journal = Path(".mivok-7.jnl");
    sys.Remove(target);
    sys.AddFile(target, "today IN.AVT");
    sys.AddFile(keep, "yesterday IN.AVT");
    // The new file's identity is the target's: it was renamed there.
    FileIdentity fresh;
    ASSERT_EQ(sys.Identify(target, &fresh), kErrNone);
    sys.AddFile(journal, "mivok journal 1\nF E" + std::string(c.inPlace ? "P " : "- ") +
                             std::to_string(fresh.device) + " " + std::to_string(fresh.index) +
                             "\n" + name(target) + name(temp) + name(keep) +
                             (c.endMark ? "end\n" : ""));
    LongPath failed;
    EXPECT_EQ(RecoverInterruptedCommits(sys, kDir, &failed), kErrNone);
    EXPECT_EQ(sys.Contents(target), c.after);
    std::vector<std::string> files = sys.Files("C:\\OUT");
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected;
    for (int i = 0; i < 7; ++i) expected.push_back(Path(names[i]));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
  }
}

// What cannot be put back stops the next run with its error number, and the
// journal stays for the one after.
TEST_F(ReplaceSetTest, APutBackThatFailsKeepsTheJournal) {
  WriteToday();
  sys.plan.Before(Op::kRename, 2, [] { throw Killed(); });
  bool inPlace[8];
  EXPECT_THROW(Commit(inPlace), Killed);
  sys.plan.Clear();
  sys.KillProcess();
  sys.plan.Fail(Op::kRename, 1, kErrAccessDenied);
  LongPath failed;
  EXPECT_EQ(RecoverInterruptedCommits(sys, kDir, &failed), kErrAccessDenied);
  EXPECT_EQ(std::string(failed.view()), "C:\\OUT\\IN.AVT");
  sys.plan.Clear();
  EXPECT_EQ(RecoverInterruptedCommits(sys, kDir, &failed), kErrNone);
  ExpectWhole(false);
}

}  // namespace
}  // namespace mivok

/*
 * Runs the in-memory platform through its naming, error, handle, attribute, fault, sharing,
 * recording, memory and end-of-run behaviour, and compares each answer with a fixed expectation. A
 * test first sets the scene with AddFile, AddDirectory or the fault plan, then makes platform
 * calls, then looks at the outcome through Contents, Files, OpenHandles or Trace. Tables whose
 * rows change files or faults share one platform across the rows, so each row clears the plan and
 * puts its files back before it starts; a new row relies on that order. Two tests go on into
 * CommitReplacement and CommitReplacements from replace_set.h, so a change there can fail them
 * too.
 */
#include "platform/platform_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/replace_set.h"

namespace mivok {
namespace {

// The helpers below check with EXPECT, not ASSERT: gtest's ASSERT macros return without a value
// and so do not compile in a function that returns one.
struct MemoryPlatformTest : ::testing::Test {
  // gtest builds a new fixture for each test, so files, faults and recorded calls never pass from
  // one test to the next. Within a test they do, from one table row to the following one.
  MemoryPlatform sys;

  // Reads the whole file through the platform, asking for n bytes a time.
  std::string ReadAll(std::string_view path, std::size_t n = 4096) {
    FileHandle h = kNoFile;
    EXPECT_EQ(sys.OpenRead(path, &h), kErrNone) << path;
    std::string out;
    std::vector<char> buf(n);
    for (;;) {
      std::size_t got = 0;
      // A successful read of 0 bytes is the end of the file. A failing read ends the loop as well
      // and is not reported here, so it shows up only as a text that is too short.
      if (sys.Read(h, buf.data(), n, &got) != kErrNone || got == 0) break;
      out.append(buf.data(), got);
    }
    EXPECT_EQ(sys.Close(h), kErrNone);
    return out;
  }

  // Creates the file and writes the pieces; the first error met, or 0.
  int WriteFile(std::string_view path, const std::vector<std::string>& pieces) {
    // A failed create returns at once, since there is no handle to write to or close.
    FileHandle h = kNoFile;
    if (int err = sys.Create(path, &h)) return err;
    int first = kErrNone;
    // Writing goes on after a failure. That is how a fault on the 2nd write alone leaves the 1st
    // and 3rd pieces in the file, while a fault from the 2nd on leaves just the 1st.
    for (const std::string& p : pieces) {
      int err = sys.Write(h, p.data(), p.size());
      if (first == kErrNone) first = err;
    }
    // The close is made whatever the writes returned, so no handle stays open. Its own error
    // counts only when no write failed before it.
    int err = sys.Close(h);
    return first != kErrNone ? first : err;
  }
};

TEST_F(MemoryPlatformTest, NamesMatchWithoutLetterCaseAndWithEitherSeparator) {
  sys.AddFile("C:\\FD\\Logs\\Line1.log", "abc");
  // The rows without a drive or a leading separator are resolved against this directory:
  // "LOGS\LINE1.LOG" and "..\FD\LOGS\LINE1.LOG" both lead to the file added above.
  sys.SetCurrentDirectory("C:\\FD");
  struct Case {
    const char* path;
  } cases[] = {{"C:\\FD\\Logs\\Line1.log"}, {"c:\\fd\\logs\\LINE1.LOG"},  {"C:/FD/LOGS/line1.log"},
               {"LOGS\\LINE1.LOG"},         {".\\logs\\.\\line1.log"},    {"\\FD\\LOGS\\LINE1.LOG"},
               {"..\\FD\\LOGS\\LINE1.LOG"}, {"C:\\FD\\LOGS\\\\LINE1.LOG"}};
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.path), "abc") << c.path;
  EXPECT_FALSE(sys.Exists("D:\\FD\\LOGS\\LINE1.LOG"));
  EXPECT_EQ(std::string(sys.CurrentDirectory().view()), "C:\\FD");
  // No such file exists: FullName works on the name alone. It puts the current directory in front
  // and leaves "logs" in lower case, although the directory was first named "Logs".
  EXPECT_EQ(sys.FullName("logs\\x.log"), "C:\\FD\\logs\\x.log");
}

TEST_F(MemoryPlatformTest, CreateKeepsTheNameAFileWasFirstGiven) {
  sys.AddFile("C:\\OUT\\In.Avt", "old");
  ASSERT_EQ(WriteFile("c:\\out\\IN.AVT", {"new"}), kErrNone);
  // The create came in as "c:\out\IN.AVT", yet the listing still shows "In.Avt". The old entry is
  // emptied and filled anew, not replaced by one with the new spelling.
  EXPECT_EQ(sys.Files("C:\\OUT"), std::vector<std::string>{"C:\\OUT\\In.Avt"});
  EXPECT_EQ(sys.Contents("C:\\OUT\\IN.AVT"), "new");
  EXPECT_EQ(sys.AttributesOf("C:\\OUT\\IN.AVT"), kAttrArchive);
}

TEST_F(MemoryPlatformTest, FileCallsAnswerWithTheDosErrorNumbers) {
  sys.AddDirectory("C:\\DIR");
  sys.AddFile("C:\\DIR\\RO.TXT", "r", kAttrReadOnly | kAttrArchive);
  sys.AddFile("C:\\DIR\\HID.TXT", "h", kAttrHidden);
  sys.AddFile("C:\\DIR\\SYS.TXT", "s", kAttrSystem);
  FileHandle h = kNoFile;
  std::uint16_t a = 0;
  // The calls sit in the initialisers, so they have all been made, from the top row down, before
  // the loop compares anything. The rows share the same files, and this works because each call is
  // expected to fail and change nothing; a row that succeeded could alter the answers below it.
  struct Case {
    const char* what;
    int got;
    int want;
  } cases[] = {
      {"open missing file", sys.OpenRead("C:\\DIR\\NONE.TXT", &h), kErrFileNotFound},
      {"open in missing dir", sys.OpenRead("C:\\NODIR\\X.TXT", &h), kErrPathNotFound},
      {"open a directory", sys.OpenRead("C:\\DIR", &h), kErrAccessDenied},
      {"create in missing dir", sys.Create("C:\\NODIR\\X.TXT", &h), kErrPathNotFound},
      {"create over a directory", sys.Create("C:\\DIR", &h), kErrAccessDenied},
      {"create over read-only", sys.Create("C:\\DIR\\RO.TXT", &h), kErrAccessDenied},
      {"create over hidden", sys.Create("C:\\DIR\\HID.TXT", &h), kErrAccessDenied},
      {"create over system", sys.Create("C:\\DIR\\SYS.TXT", &h), kErrAccessDenied},
      {"get missing", sys.GetAttributes("C:\\DIR\\NONE.TXT", &a), kErrFileNotFound},
      {"set missing dir", sys.SetAttributes("C:\\NODIR\\X", 0), kErrPathNotFound},
      {"set directory bit", sys.SetAttributes("C:\\DIR\\RO.TXT", kAttrDirectory), kErrAccessDenied},
      {"read bad handle",
       [&] {
         // Read needs places for its data and count, so a lambda supplies them and keeps the row a
         // single expression.
         char c;
         std::size_t got;
         return sys.Read(77, &c, 1, &got);
       }(),
       kErrInvalidHandle},
      {"write bad handle", sys.Write(77, "x", 1), kErrInvalidHandle},
      {"close bad handle", sys.Close(77), kErrInvalidHandle},
      {"rename missing", sys.Rename("C:\\DIR\\NONE.TXT", "C:\\DIR\\Y.TXT"), kErrFileNotFound},
      {"rename into missing dir", sys.Rename("C:\\DIR\\HID.TXT", "C:\\NODIR\\Y"), kErrPathNotFound},
      {"rename over read-only", sys.Rename("C:\\DIR\\HID.TXT", "C:\\DIR\\RO.TXT"),
       kErrAccessDenied},
      {"rename a directory", sys.Rename("C:\\DIR", "C:\\DIR2"), kErrAccessDenied},
      {"remove missing", sys.Remove("C:\\DIR\\NONE.TXT"), kErrFileNotFound},
      {"remove read-only", sys.Remove("C:\\DIR\\RO.TXT"), kErrAccessDenied},
      {"remove a directory", sys.Remove("C:\\DIR"), kErrAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The refused opens and creates must not have used up a handle.
  EXPECT_TRUE(sys.OpenHandles().empty());
  // RO.TXT has been the target of a create, a rename and a remove, and HID.TXT of a create and two
  // renames from it, so unchanged bytes show that a refusal comes before any data is touched.
  EXPECT_EQ(sys.Contents("C:\\DIR\\RO.TXT"), "r");
  EXPECT_EQ(sys.Contents("C:\\DIR\\HID.TXT"), "h");
}

TEST_F(MemoryPlatformTest, HandlesReadOnlyTheirOwnDirection) {
  sys.AddFile("C:\\A.TXT", "a");
  FileHandle r = kNoFile, w = kNoFile;
  ASSERT_EQ(sys.OpenRead("C:\\A.TXT", &r), kErrNone);
  ASSERT_EQ(sys.Create("C:\\B.TXT", &w), kErrNone);
  // Handles for reading and writing come from one set of numbers. Otherwise a Close could not tell
  // which file is meant.
  EXPECT_NE(r, w);
  char c;
  std::size_t got;
  EXPECT_EQ(sys.Write(r, "x", 1), kErrAccessDenied);
  EXPECT_EQ(sys.Read(w, &c, 1, &got), kErrAccessDenied);
  EXPECT_EQ(sys.OpenHandles(), (std::vector<std::string>{"C:\\A.TXT", "C:\\B.TXT"}));
  EXPECT_EQ(sys.Close(r), kErrNone);
  EXPECT_EQ(sys.Close(r), kErrInvalidHandle);  // closed handles are no longer valid
  EXPECT_EQ(sys.Close(w), kErrNone);
  // The refused write through the reading handle left the file's bytes alone.
  EXPECT_EQ(sys.Contents("C:\\A.TXT"), "a");
}

TEST_F(MemoryPlatformTest, RunsOutOfHandlesAtTheLimitAndReusesFreedOnes) {
  sys.AddFile("C:\\A.TXT", "a");
  sys.maxOpenFiles = 3;
  FileHandle h[3];
  // The limit counts handles, not files: three opens of the same file fill it.
  for (FileHandle& x : h) ASSERT_EQ(sys.OpenRead("C:\\A.TXT", &x), kErrNone);
  FileHandle more = kNoFile;
  EXPECT_EQ(sys.OpenRead("C:\\A.TXT", &more), kErrTooManyOpenFiles);
  EXPECT_EQ(sys.Create("C:\\NEW.TXT", &more), kErrTooManyOpenFiles);
  EXPECT_FALSE(sys.Exists("C:\\NEW.TXT"));  // the refused create made nothing
  // The middle handle is given back, not the last. Getting the same number again then shows that
  // the gap is filled, and not merely that a counter went back by one.
  ASSERT_EQ(sys.Close(h[1]), kErrNone);
  ASSERT_EQ(sys.OpenRead("C:\\A.TXT", &more), kErrNone);
  EXPECT_EQ(more, h[1]);
}

TEST_F(MemoryPlatformTest, FindFirstShowsHiddenSystemAndDirectoriesOnlyWhenAsked) {
  sys.AddFile("C:\\BBS\\MIVOK.CFG", "x");
  sys.AddFile("C:\\BBS\\SECRET.CFG", "x", kAttrHidden | kAttrArchive);
  sys.AddFile("C:\\BBS\\IO.SYS", "x", kAttrSystem);
  sys.AddDirectory("C:\\BBS\\OUT");
  struct Case {
    const char* path;
    // Hidden, system and directory entries are found only when the mask has their bit. The archive
    // bit needs no asking: mask 0 finds MIVOK.CFG, and kAttrHidden is enough for SECRET.CFG, which
    // is hidden and archive.
    std::uint8_t mask;
    bool found;
    // The attributes of the entry found first. For "*.*" with kAttrDirectory, IO.SYS and
    // SECRET.CFG are passed over because the mask lacks their bits, and of the two entries left
    // the file MIVOK.CFG must come before the directory OUT, hence the archive bit.
    std::uint8_t attributes;
  } cases[] = {
      {"C:\\BBS\\mivok.cfg", 0, true, kAttrArchive},
      {"C:\\BBS\\SECRET.CFG", 0, false, 0},
      {"C:\\BBS\\SECRET.CFG", kAttrHidden, true, kAttrHidden | kAttrArchive},
      {"C:\\BBS\\IO.SYS", kAttrHidden, false, 0},
      {"C:\\BBS\\IO.SYS", kAttrSystem, true, kAttrSystem},
      {"C:\\BBS\\OUT", 0, false, 0},
      {"C:\\BBS\\OUT\\", kAttrDirectory, true, kAttrDirectory},
      {"C:\\BBS\\*.CFG", 0, true, kAttrArchive},
      {"C:\\BBS\\M?VOK.*", 0, true, kAttrArchive},
      {"C:\\BBS\\*.*", kAttrDirectory, true, kAttrArchive},
      {"C:\\BBS\\*.LOG", 0xFF, false, 0},
      {"C:\\", kAttrDirectory, false, 0},  // a root is no entry of a directory
      {"C:\\NONE\\MIVOK.CFG", 0xFF, false, 0},
  };
  for (const Case& c : cases) {
    std::uint8_t a = 0;
    EXPECT_EQ(sys.FindFirst(c.path, c.mask, &a), c.found) << c.path;
    // The attributes are compared only for a match; what a failed search leaves in them is not
    // laid down here.
    if (c.found) {
      EXPECT_EQ(a, c.attributes) << c.path;
    }
  }
}

TEST_F(MemoryPlatformTest, AttributesAreKeptAsSetAndADirectoryStaysOne) {
  sys.AddFile("C:\\A.LOG", "x", kAttrReadOnly | kAttrHidden);
  sys.AddDirectory("C:\\D");
  std::uint16_t a = 0;
  ASSERT_EQ(sys.GetAttributes("C:\\A.LOG", &a), kErrNone);
  // The archive bit is not added by itself: the file has just the bits it was given.
  EXPECT_EQ(a, kAttrReadOnly | kAttrHidden);
  ASSERT_EQ(sys.SetAttributes("C:\\A.LOG", kAttrArchive), kErrNone);
  ASSERT_EQ(sys.GetAttributes("c:\\a.log", &a), kErrNone);
  // Setting replaces the bits and does not add to them, so read-only and hidden are gone. It also
  // shows that a read-only file accepts new attributes.
  EXPECT_EQ(a, kAttrArchive);
  ASSERT_EQ(sys.SetAttributes("C:\\D", kAttrHidden), kErrNone);
  // Only the hidden bit was passed, but the directory bit stays; without it the entry would turn
  // into a file.
  EXPECT_EQ(sys.AttributesOf("C:\\D"), kAttrHidden | kAttrDirectory);
}

TEST_F(MemoryPlatformTest, RenameReplacesInOneStepAndReadersKeepTheOldBytes) {
  sys.AddFile("C:\\OUT\\IN.AVT", "yesterday");
  ASSERT_EQ(WriteFile("C:\\OUT\\IN.$$$", {"to", "day"}), kErrNone);
  FileHandle reader = kNoFile;
  // Opened before the rename, so this handle belongs to the old file. The name moves on to the new
  // bytes while the handle keeps the old ones.
  ASSERT_EQ(sys.OpenRead("C:\\OUT\\IN.AVT", &reader), kErrNone);
  ASSERT_EQ(sys.Rename("C:\\OUT\\IN.$$$", "C:\\OUT\\IN.AVT"), kErrNone);
  // The temporary name is gone and the target is listed once, so the rename moved the file and
  // left no copy.
  EXPECT_EQ(sys.Files(), std::vector<std::string>{"C:\\OUT\\IN.AVT"});
  EXPECT_EQ(sys.Contents("C:\\OUT\\IN.AVT"), "today");
  char buf[16];
  std::size_t got = 0;
  ASSERT_EQ(sys.Read(reader, buf, sizeof buf, &got), kErrNone);
  EXPECT_EQ(std::string(buf, got), "yesterday");
  EXPECT_EQ(sys.Close(reader), kErrNone);
  // A removed file stays readable through a handle open on it.
  ASSERT_EQ(sys.OpenRead("C:\\OUT\\IN.AVT", &reader), kErrNone);
  ASSERT_EQ(sys.Remove("C:\\OUT\\in.avt"), kErrNone);
  EXPECT_FALSE(sys.Exists("C:\\OUT\\IN.AVT"));
  ASSERT_EQ(sys.Read(reader, buf, sizeof buf, &got), kErrNone);
  EXPECT_EQ(std::string(buf, got), "today");
  EXPECT_EQ(sys.Close(reader), kErrNone);
}

// Each row: the plan, then the outcome of creating C:\OUT.TXT (holding
// "old") anew with the pieces "aaaa", "bbbb", "cccc", then reading it back.
TEST_F(MemoryPlatformTest, PlannedFaultsHitTheNamedCallOnly) {
  struct Case {
    const char* what;
    // Puts the row's faults into a plan that was just cleared. Counting starts when a fault is
    // added: "2nd write" means the 2nd of this row, although earlier rows have already written on
    // the same platform.
    std::function<void(FaultPlan&)> plan;
    int result;
    // What is on the disk afterwards. With room for 3 bytes, the create empties "old" and gives 3
    // more, 6 in all: "aaaa" fits, then "bb" of the second piece, then nothing, so "aaaabb". With
    // 9 the sum is 12, exactly the three pieces. A failed close still leaves the written bytes.
    std::string after;
  } cases[] = {
      {"no fault", [](FaultPlan&) {}, kErrNone, "aaaabbbbcccc"},
      {"2nd write", [](FaultPlan& p) { p.Fail(Op::kWrite, 2, kErrDiskWrite); }, kErrDiskWrite,
       "aaaacccc"},
      {"writes from the 2nd", [](FaultPlan& p) { p.FailFrom(Op::kWrite, 2, kErrWriteProtected); },
       kErrWriteProtected, "aaaa"},
      {"write of another file",
       [](FaultPlan& p) { p.Fail(Op::kWrite, 1, kErrDiskWrite, "C:\\OTHER.TXT"); }, kErrNone,
       "aaaabbbbcccc"},
      {"write of this file, named otherwise",
       [](FaultPlan& p) { p.Fail(Op::kWrite, 3, kErrDiskWrite, "c:/out.txt"); }, kErrDiskWrite,
       "aaaabbbb"},
      {"create", [](FaultPlan& p) { p.Fail(Op::kCreate, 1, kErrAccessDenied); }, kErrAccessDenied,
       "old"},
      {"close", [](FaultPlan& p) { p.Fail(Op::kClose, 1, kErrDiskWrite); }, kErrDiskWrite,
       "aaaabbbbcccc"},
      {"disk full after 3 bytes and the old file's 3", [](FaultPlan& p) { p.FillDiskAfter(3); },
       kErrDiskWrite, "aaaabb"},
      {"disk full: the old file's room comes back", [](FaultPlan& p) { p.FillDiskAfter(9); },
       kErrNone, "aaaabbbbcccc"},
      {"held deny-write", [](FaultPlan& p) { p.DenySharing("C:\\OUT.TXT", Share::kDenyWrite); },
       kErrAccessDenied, "old"},
  };
  for (Case& c : cases) {
    sys.plan.Clear();
    // The file is reset before the row's plan is made, because FillDiskAfter counts room from the
    // moment it is called. The 3 bytes of "old" must already be on the disk so that emptying them
    // gives room back.
    sys.AddFile("C:\\OUT.TXT", "old");
    c.plan(sys.plan);
    EXPECT_EQ(WriteFile("C:\\OUT.TXT", {"aaaa", "bbbb", "cccc"}), c.result) << c.what;
    // The plan goes before the file is read back, so that the check sees the outcome of the write
    // and not a further fault.
    sys.plan.Clear();
    EXPECT_EQ(ReadAll("C:\\OUT.TXT"), c.after) << c.what;
    EXPECT_TRUE(sys.OpenHandles().empty()) << c.what;
  }
}

TEST_F(MemoryPlatformTest, SharingDeniedByAnotherProgram) {
  sys.AddFile("C:\\W.TXT", "w");
  sys.AddFile("C:\\A.TXT", "a");
  sys.AddFile("C:\\NEW.TXT", "n");
  // Each planning call returns the plan itself, so several can be chained.
  sys.plan.DenySharing("C:\\W.TXT", Share::kDenyWrite).DenySharing("C:\\A.TXT", Share::kDenyAll);
  FileHandle h = kNoFile;
  EXPECT_EQ(sys.OpenRead("C:\\W.TXT", &h), kErrNone);
  EXPECT_EQ(sys.Close(h), kErrNone);
  EXPECT_EQ(sys.OpenRead("C:\\A.TXT", &h), kErrAccessDenied);
  // Here the held file is the target and in the next line it is the source: a rename is refused on
  // either side.
  EXPECT_EQ(sys.Rename("C:\\NEW.TXT", "C:\\W.TXT"), kErrAccessDenied);
  EXPECT_EQ(sys.Rename("C:\\W.TXT", "C:\\X.TXT"), kErrAccessDenied);
  EXPECT_EQ(sys.Remove("C:\\W.TXT"), kErrAccessDenied);
  // The attribute bits are no data: sharing does not guard them.
  EXPECT_EQ(sys.SetAttributes("C:\\W.TXT", kAttrArchive | kAttrHidden), kErrNone);
  std::uint16_t a = 0;
  EXPECT_EQ(sys.GetAttributes("C:\\W.TXT", &a), kErrNone);
  EXPECT_EQ(a, kAttrArchive | kAttrHidden);
  EXPECT_EQ(sys.Contents("C:\\W.TXT"), "w");
  // The new file is still under its own name, so the refused rename did not take it away before
  // finding the target held.
  EXPECT_EQ(sys.Contents("C:\\NEW.TXT"), "n");
}

// A bulletin held by another program, replaced whole: what the holder's
// sharing mode lets through, as Windows does.  A reader that lets others
// write gets the bytes written into the file; one that denies writing keeps
// the old file, and the run gets access denied.
TEST_F(MemoryPlatformTest, AReplacementOfAFileHeldOpenGoesAsFarAsItsHolderLets) {
  const struct {
    const char* what;
    std::optional<Share> share;
    int result;
    // Whether the bytes went into the existing file instead of a new file taking its name. Only
    // kDenyReplace leads there, since it forbids the rename but allows writing.
    bool inPlace;
    std::string after;
  } cases[] = {
      {"not held", std::nullopt, kErrNone, false, "today"},
      {"held, replacing denied", Share::kDenyReplace, kErrNone, true, "today"},
      {"held, writing denied", Share::kDenyWrite, kErrAccessDenied, false, "old"},
      {"held, everything denied", Share::kDenyAll, kErrAccessDenied, false, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sys.plan.Clear();
    sys.AddFile("C:\\OUT\\IN.AVT", "old");
    if (c.share) sys.plan.DenySharing("C:\\OUT\\IN.AVT", *c.share);
    FileHandle h = kNoFile;
    // Creating and writing the new file succeed in every row, even with everything denied, because
    // they do not touch the held file. The holder's mode comes into play at the commit.
    ASSERT_EQ(sys.CreateReplacement("C:\\OUT\\IN.AVT", &h), kErrNone);
    ASSERT_EQ(sys.Write(h, "today", 5), kErrNone);
    // Starts as the opposite of what is expected, so the check below fails if the commit leaves
    // the flag unset.
    bool inPlace = !c.inPlace;
    EXPECT_EQ(CommitReplacement(sys, h, &inPlace), c.result);
    EXPECT_EQ(inPlace, c.inPlace);
    // Contents looks at the stored bytes directly, so it works in the kDenyAll row too, where an
    // open would be refused.
    EXPECT_EQ(sys.Contents("C:\\OUT\\IN.AVT"), c.after);
    // The new file is gone either way, and so is its handle.
    EXPECT_EQ(sys.Files("C:\\OUT"), std::vector<std::string>{"C:\\OUT\\IN.AVT"});
    EXPECT_TRUE(sys.OpenHandles().empty());
  }
}

TEST_F(MemoryPlatformTest, AnotherProgramWritingOnIsSeenThroughAnOpenHandle) {
  // Read-only on purpose: the other program's append goes through all the same, and the last check
  // finds the bit still set.
  sys.AddFile("C:\\LOG\\A.LOG", "one\r\n", kAttrReadOnly);
  FileHandle h = kNoFile;
  ASSERT_EQ(sys.OpenRead("C:\\LOG\\A.LOG", &h), kErrNone);
  char buf[16];
  std::size_t got = 0;
  ASSERT_EQ(sys.Read(h, buf, sizeof buf, &got), kErrNone);
  EXPECT_EQ(std::string(buf, got), "one\r\n");
  // The handle has reached the end, at byte 5. The next read goes on from there and returns just
  // the added line, not the file from its start.
  sys.AppendToFile("C:\\LOG\\A.LOG", "two\r\n");
  ASSERT_EQ(sys.Read(h, buf, sizeof buf, &got), kErrNone);
  EXPECT_EQ(std::string(buf, got), "two\r\n");
  EXPECT_EQ(sys.Close(h), kErrNone);
  EXPECT_EQ(sys.AttributesOf("C:\\LOG\\A.LOG"), kAttrReadOnly);
}

// A fault planned on a file's rename hits the rename that puts its new file
// in place, whatever the new file is called, and no other file's; a rename
// of some other file meanwhile counts as its own.
TEST_F(MemoryPlatformTest, APlannedRenameHitsTheFileItReplaces) {
  const struct {
    const char* planned;
    // Counts along the handles passed to CommitReplacements: 0 is IN.AVT, 1 is OUT.AVT.
    int failed;  // the set's index of the file whose rename failed; -1 none
    // What renaming A.TXT returns. In the last row the fault names that file, so this rename takes
    // it and the commit afterwards meets none.
    int otherRename;
  } cases[] = {
      {"C:\\OUT\\IN.AVT", 0, kErrNone},
      {"c:/out/out.avt", 1, kErrNone},
      {"C:\\OUT\\A.TXT", -1, kErrAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planned);
    sys.plan.Clear();
    sys.AddDirectory("C:\\OUT");
    sys.AddFile("C:\\OUT\\IN.AVT", "old in");
    sys.AddFile("C:\\OUT\\OUT.AVT", "old out");
    sys.AddFile("C:\\OUT\\A.TXT", "a");
    FileHandle h[2] = {kNoFile, kNoFile};
    ASSERT_EQ(sys.CreateReplacement("C:\\OUT\\IN.AVT", &h[0]), kErrNone);
    ASSERT_EQ(sys.CreateReplacement("C:\\OUT\\OUT.AVT", &h[1]), kErrNone);
    sys.plan.Fail(Op::kRename, 1, kErrAccessDenied, c.planned);
    // Made between planning and committing. In the first two rows it must neither fail nor use up
    // the fault, which would otherwise be gone when the replacement's own rename comes.
    EXPECT_EQ(sys.Rename("C:\\OUT\\A.TXT", "C:\\OUT\\B.TXT"), c.otherRename);
    bool inPlace[2];
    const CommitResult r = CommitReplacements(sys, "", h, 2, inPlace);
    EXPECT_EQ(r.error, c.failed < 0 ? kErrNone : kErrAccessDenied);
    EXPECT_EQ(r.failed, c.failed);
    // Nothing was written into the new files, so a commit that succeeds leaves both targets empty.
    // When one rename fails, both keep their old bytes, the one whose own rename had no fault
    // included: the set goes in whole or not at all.
    EXPECT_EQ(sys.Contents("C:\\OUT\\IN.AVT"), c.failed < 0 ? "" : "old in");
    EXPECT_EQ(sys.Contents("C:\\OUT\\OUT.AVT"), c.failed < 0 ? "" : "old out");
    sys.plan.Clear();
    // Without the plan, so that no fault can stop the clean-up. Files returns a list of its own,
    // which removing files does not disturb.
    for (const std::string& f : sys.Files("C:\\OUT")) sys.Remove(f);
  }
}

// Blocks are handed out in place only where the plan asks for it, while
// more than the slack follows them; the rest of the file is read.  Either
// way every byte comes out once, in order.
TEST_F(MemoryPlatformTest, BlocksComeInPlaceOnlyWhenPlanned) {
  std::string bytes;
  // A repeating alphabet: 300 is no multiple of 26, so a block handed out twice or left out would
  // show as wrong letters.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('a' + i % 26);
  for (bool planned : {false, true}) {
    SCOPED_TRACE(planned ? "planned" : "not planned");
    sys.plan.Clear();
    sys.AddFile("C:\\BIG.LOG", bytes);
    // Set in both passes, so the only difference between them is InPlace. It also caps the blocks:
    // 4096 bytes are asked for and 300 come.
    sys.plan.ShortReads({300});
    if (planned) sys.plan.InPlace();
    FileHandle h = kNoFile;
    ASSERT_EQ(sys.OpenRead("C:\\BIG.LOG", &h), kErrNone);
    std::string out;
    int inPlace = 0;
    const char* data = nullptr;
    std::size_t got = 0;
    // A block handed out moves the file position on, just as a read does. The Read loop below
    // therefore starts where this one stopped: at byte 600 when planned, at 0 when not.
    while (sys.ReadInPlace(h, 4096, &data, &got)) {
      ++inPlace;
      ASSERT_EQ(got, 300u);
      // The block and the slack after it.
      EXPECT_EQ(std::string(data, got + kInPlaceSlack),
                bytes.substr(out.size(), got + kInPlaceSlack));
      out.append(data, got);
    }
    // 0-300 and 300-600 leave more than the slack; 600-900 would not.
    EXPECT_EQ(inPlace, planned ? 2 : 0);
    char buf[4096];
    // Still cut to 300 a time. In the planned pass 400 bytes are left, read as 300 and 100, and
    // then 0 ends the loop.
    while (sys.Read(h, buf, sizeof buf, &got) == kErrNone && got > 0) {
      out.append(buf, got);
      // Refused for lack of a plan in one pass and for too few bytes left in the other. A block
      // given here would be missing from the text. It comes after the append because it is handed
      // the same count variable.
      EXPECT_FALSE(sys.ReadInPlace(h, 4096, &data, &got));
    }
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(sys.Close(h), kErrNone);
  }
}

// A second name for a file, as a hard link gives one: the same bytes under
// both names.  A name already taken, a directory, a missing file or a
// missing directory get the error a file system gives and change nothing.
TEST_F(MemoryPlatformTest, ASecondNameIsTheSameFileWhereTheNameIsFree) {
  const struct {
    const char* existing;
    const char* newName;
    int result;
  } cases[] = {
      {"C:\\OUT\\A.TXT", "c:/out/b.txt", kErrAccessDenied},
      {"C:\\OUT\\SUB", "C:\\OUT\\SUB.OLD", kErrAccessDenied},
      {"C:\\OUT\\SUB", "C:\\OUT\\B.TXT", kErrAccessDenied},
      {"C:\\OUT\\NONE.TXT", "C:\\OUT\\NONE.OLD", kErrFileNotFound},
      {"C:\\OUT\\A.TXT", "C:\\NODIR\\A.OLD", kErrPathNotFound},
      // Last: the file then has two names.
      {"C:\\OUT\\A.TXT", "C:\\OUT\\A.OLD", kErrNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.existing) + " as " + c.newName);
    // Each row starts from the same two files, since an earlier one may have left more names
    // behind. The directory SUB is not a file and stays.
    for (const std::string& f : sys.Files("C:\\OUT")) sys.Remove(f);
    sys.AddDirectory("C:\\OUT\\SUB");
    sys.AddFile("C:\\OUT\\A.TXT", "a");
    sys.AddFile("C:\\OUT\\B.TXT", "b");
    EXPECT_EQ(sys.Link(c.existing, c.newName), c.result);
    EXPECT_EQ(sys.Contents("C:\\OUT\\A.TXT"), "a");
    EXPECT_EQ(sys.Contents("C:\\OUT\\B.TXT"), "b");
    FileIdentity a, b;
    ASSERT_EQ(sys.Identify("C:\\OUT\\A.TXT", &a), kErrNone);
    if (c.result == kErrNone) {
      ASSERT_EQ(sys.Identify(c.newName, &b), kErrNone);
      // The same index shows one file under two names; a copy would have equal bytes but a number
      // of its own.
      EXPECT_EQ(b.index, a.index);
      EXPECT_EQ(sys.Contents(c.newName), "a");
    } else {
      // After a refusal B.TXT must still be a file of its own, not a second name for A.TXT, and
      // the count of 2 shows that no new name was added.
      ASSERT_EQ(sys.Identify("C:\\OUT\\B.TXT", &b), kErrNone);
      EXPECT_NE(b.index, a.index);
      EXPECT_EQ(sys.Files("C:\\OUT").size(), 2u);
    }
  }
}

TEST_F(MemoryPlatformTest, FailedCallsChangeNothing) {
  sys.AddFile("C:\\A.TXT", "a", kAttrHidden);
  sys.AddFile("C:\\B.TXT", "b");
  // One fault for each kind of call, each on the 1st. The kinds are counted apart, so the failing
  // rename does not bring the remove any nearer to its own fault.
  sys.plan.Fail(Op::kRename, 1, kErrAccessDenied)
      .Fail(Op::kRemove, 1, kErrAccessDenied)
      .Fail(Op::kSetAttributes, 1, kErrAccessDenied)
      .Fail(Op::kOpen, 1, kErrTooManyOpenFiles)
      .Fail(Op::kRead, 1, kErrDiskRead);
  EXPECT_EQ(sys.Rename("C:\\A.TXT", "C:\\B.TXT"), kErrAccessDenied);
  EXPECT_EQ(sys.Remove("C:\\A.TXT"), kErrAccessDenied);
  EXPECT_EQ(sys.SetAttributes("C:\\A.TXT", 0), kErrAccessDenied);
  FileHandle h = kNoFile;
  EXPECT_EQ(sys.OpenRead("C:\\A.TXT", &h), kErrTooManyOpenFiles);
  EXPECT_TRUE(sys.OpenHandles().empty());
  // The same open now succeeds: Fail hits a single call, unlike FailFrom.
  ASSERT_EQ(sys.OpenRead("C:\\A.TXT", &h), kErrNone);
  char c = 0;
  std::size_t got = 0;
  EXPECT_EQ(sys.Read(h, &c, 1, &got), kErrDiskRead);
  ASSERT_EQ(sys.Read(h, &c, 1, &got), kErrNone);  // the failed read took no byte
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(sys.Close(h), kErrNone);
  EXPECT_EQ(sys.Contents("C:\\A.TXT"), "a");
  // The rename was refused before the old B.TXT was given up.
  EXPECT_EQ(sys.Contents("C:\\B.TXT"), "b");
  EXPECT_EQ(sys.AttributesOf("C:\\A.TXT"), kAttrHidden);
}

TEST_F(MemoryPlatformTest, DiskRoomComesBackWhenAFileGoes) {
  sys.AddFile("C:\\BIG.TXT", std::string(10, 'x'));
  sys.plan.FillDiskAfter(4);
  // 4 of the 6 bytes fit and stay, and the disk is then full.
  EXPECT_EQ(WriteFile("C:\\NEW.TXT", {"123456"}), kErrDiskWrite);
  EXPECT_EQ(sys.Contents("C:\\NEW.TXT"), "1234");
  // Gives 10 bytes of room, though the file was there before the limit was set. NEW2.TXT takes 6
  // of them, which leaves 4 for the 5 bytes of NEW3.TXT.
  ASSERT_EQ(sys.Remove("C:\\BIG.TXT"), kErrNone);
  EXPECT_EQ(WriteFile("C:\\NEW2.TXT", {"123456"}), kErrNone);
  EXPECT_EQ(WriteFile("C:\\NEW3.TXT", {"12345"}), kErrDiskWrite);
  EXPECT_EQ(sys.Contents("C:\\NEW3.TXT"), "1234");
}

TEST_F(MemoryPlatformTest, ShortReadsCutTheDataWhereAsked) {
  sys.AddFile("C:\\A.TXT", "abcdefghij");
  // The sizes are upper limits used in turn, and a read never returns more than was asked for:
  // with 2 asked, the limit 3 gives 2.
  sys.plan.ShortReads({1, 3});
  FileHandle h = kNoFile;
  ASSERT_EQ(sys.OpenRead("C:\\A.TXT", &h), kErrNone);
  std::vector<std::string> pieces;
  char buf[8];
  std::size_t got = 0;
  while (sys.Read(h, buf, 2, &got) == kErrNone && got > 0) pieces.emplace_back(buf, got);
  // Limits 1, 3, 1, 3 and so on, at 2 bytes asked, give pieces of 1 and 2 in turn. Seven reads use
  // up the 10 letters, and the eighth returns 0 and ends the loop.
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "bc", "d", "ef", "g", "hi", "j"}));
  EXPECT_EQ(sys.Close(h), kErrNone);
}

TEST_F(MemoryPlatformTest, ActionsRunJustBeforeTheNamedCall) {
  sys.AddFile("C:\\A.TXT", "a");
  std::vector<std::string> seen;
  // The action looks at the file as the 2nd write is about to start, so it must see the first byte
  // and not the second.
  sys.plan.Before(Op::kWrite, 2, [&] { seen.push_back(sys.Contents("C:\\OUT.TXT")); });
  // Bound to a path, so the close of A.TXT below neither runs the action nor uses up its count.
  sys.plan.Before(
      Op::kClose, 1, [] { throw RunEnded{255}; }, "C:\\OUT.TXT");
  FileHandle r = kNoFile;
  ASSERT_EQ(sys.OpenRead("C:\\A.TXT", &r), kErrNone);
  ASSERT_EQ(sys.Close(r), kErrNone);  // another file's close does not count
  FileHandle h = kNoFile;
  ASSERT_EQ(sys.Create("C:\\OUT.TXT", &h), kErrNone);
  ASSERT_EQ(sys.Write(h, "1", 1), kErrNone);
  ASSERT_EQ(sys.Write(h, "2", 1), kErrNone);
  EXPECT_EQ(seen, std::vector<std::string>{"1"});
  EXPECT_THROW(sys.Close(h), RunEnded);
  // The action threw before the close was carried out, so the handle is still open, as when a run
  // ends in the middle of its work.
  EXPECT_EQ(sys.OpenHandles(), std::vector<std::string>{"C:\\OUT.TXT"});
}

TEST_F(MemoryPlatformTest, EveryCallIsRecordedInOrder) {
  sys.AddFile("C:\\LOG\\A.LOG", "abc");
  // Meant for the second set below, so that the trace holds one successful and one failed set of
  // the same file.
  sys.plan.Fail(Op::kSetAttributes, 2, kErrAccessDenied);
  FileHandle h = kNoFile, w = kNoFile;
  std::uint16_t a = 0;
  char buf[8];
  std::size_t got = 0;
  // Return values are left unchecked from here on, as the trace carries each result. This call
  // reads the archive bit, 0x20, which AddFile gives by default and the failing set then passes
  // again.
  sys.GetAttributes("c:\\log\\a.log", &a);
  sys.SetAttributes("C:\\LOG\\A.LOG", kAttrArchive);
  sys.OpenRead("C:\\LOG\\A.LOG", &h);
  sys.SetAttributes("C:\\LOG\\A.LOG", a);
  // Recorded with the 8 bytes asked for, not the 3 the file has.
  sys.Read(h, buf, sizeof buf, &got);
  sys.Close(h);
  // A relative name: the current directory is "C:\" at the start, so the trace shows the full
  // "C:\OUT.TMP".
  sys.Create("out.tmp", &w);
  sys.Write(w, "xy", 2);
  sys.Close(w);
  sys.Rename("OUT.TMP", "OUT.TXT");
  sys.Remove("OUT.TXT");
  EXPECT_EQ(sys.Trace(),
            (std::vector<std::string>{
                "get C:\\LOG\\A.LOG", "set C:\\LOG\\A.LOG 0x20", "open C:\\LOG\\A.LOG",
                "set C:\\LOG\\A.LOG 0x20 = 5", "read C:\\LOG\\A.LOG 8", "close C:\\LOG\\A.LOG",
                "create C:\\OUT.TMP", "write C:\\OUT.TMP 2", "close C:\\OUT.TMP",
                "rename C:\\OUT.TMP C:\\OUT.TXT", "remove C:\\OUT.TXT"}));
  EXPECT_EQ(sys.Trace({Op::kOpen, Op::kCreate}),
            (std::vector<std::string>{"open C:\\LOG\\A.LOG", "create C:\\OUT.TMP"}));
  // An ASSERT, because the lines below index into the list and must not run on a shorter one.
  // Index 2 is the open and 4 the read, which have to carry the same handle.
  ASSERT_EQ(sys.calls.size(), 11u);
  EXPECT_EQ(sys.calls[2].handle, h);
  EXPECT_EQ(sys.calls[4].handle, h);
}

TEST_F(MemoryPlatformTest, MemoryBlocksAreGuardedAndReleasesChecked) {
  sys.plan.Fail(Op::kReserve, 3, 8);
  void* a = sys.Reserve(100);
  void* b = sys.Reserve(100);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Reserve returns no error number, so a planned failure shows as a null pointer. The failed call
  // is not entered in the list of reserved blocks.
  EXPECT_EQ(sys.Reserve(100), nullptr);
  EXPECT_EQ(sys.reserved, (std::vector<void*>{a, b}));
  // Fills the block to its last byte, which must not count as a write into the guard zone.
  std::memset(a, 0, 100);
  EXPECT_TRUE(sys.GuardsIntact());
  static_cast<char*>(b)[100] = 0;  // one byte past the block
  EXPECT_FALSE(sys.GuardsIntact());
  static_cast<unsigned char*>(b)[100] = 0xA5;
  static_cast<char*>(b)[0] = 'Z';
  sys.Release(b);
  // A release that does not fit is recorded with result 6 and otherwise does nothing: the block is
  // not given back a second time, and the address of a local variable is not freed.
  sys.Release(b);  // twice
  int local = 0;
  sys.Release(&local);  // never reserved
  EXPECT_EQ(sys.Trace({Op::kRelease}),
            (std::vector<std::string>{"release", "release = 6", "release = 6"}));
  EXPECT_EQ(static_cast<char*>(b)[0], 'Z');  // released, still readable
  sys.FreeReleasedBlocks();
  // Once the released blocks are really freed, b also leaves the list of reserved ones. From here
  // on it must not be read any more.
  EXPECT_EQ(sys.reserved, std::vector<void*>{a});
  EXPECT_TRUE(sys.released.empty());
  sys.freeMemory = 1000;
  // The answer is the smaller of what is wanted and what is free: 1000 for 5000 wanted, 50 for 50.
  EXPECT_EQ(sys.LargestFreeBlock(5000), 1000u);
  EXPECT_EQ(sys.LargestFreeBlock(50), 50u);
}

TEST_F(MemoryPlatformTest, TheEndOfTheRunIsThrownWithItsCode) {
  sys.WriteErrorLine("Laufzeitfehler 101");
  sys.env["MIVOKCFG"] = "C:\\BBS";
  EXPECT_EQ(std::string(sys.GetEnv("MIVOKCFG").view()), "C:\\BBS");
  // A variable that is not set gives an empty string, not an error.
  EXPECT_TRUE(sys.GetEnv("UNSET").empty());
  // Caught by hand rather than with EXPECT_THROW, because the code inside the exception is what
  // has to be checked.
  try {
    EndRun(sys, 101);
    FAIL() << "EndRun returned";
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.code, 101);
  }
  // The line was passed without an end; WriteErrorLine adds the newline itself.
  EXPECT_EQ(sys.errorOutput, "Laufzeitfehler 101\n");
}

}  // namespace
}  // namespace mivok

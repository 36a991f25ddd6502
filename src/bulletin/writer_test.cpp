// The bulletin files byte for byte, the screen line and the error stops.
//
// The expected bytes are put together from the layout of a page (colour
// codes, repeat codes, frame characters, 23 lines a page) by the tests'
// support library, independently of the writer, and compared with the files
// it leaves on the in-memory platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "errors/messages.h"
#include "platform/platform_memory.h"
#include "support/bulletin_bytes.h"
#include "support/bulletin_fixture.h"
#include "support/run_end.h"
#include "tables/tables.h"

namespace mivok {
namespace {

// ----- The expected bytes: tests/support builds them from the layout -----

using test::Bulletin;
using test::BulletinPage;
using test::kCrLf;
using Layout = test::PageLayout;
using Shown = test::ShownRow;

std::string TimeOf(int minutes) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60 % 24, minutes % 60);
  return buf;
}

// ----- The fixture: bulletins and screen on the in-memory platform -----

class BulletinWriterTest : public test::BulletinTest {
 protected:
  void SetUp() override {
    BulletinTest::SetUp();
    SetLayout(inLayout, outLayout);
    layout.directory = dir_;
    layout.inboundName = "IN.BBS";
    layout.outboundName = "OUT.BBS";
  }
  void SetLayout(const Layout& in, const Layout& out) {
    layout.bbsName = in.bbs;
    layout.inboundTitle = in.title;
    layout.outboundTitle = out.title;
    layout.startHeading = in.headings.start;
    layout.systemHeading = in.headings.system;
    layout.addressHeading = in.headings.number;
    layout.speedHeading = in.headings.bps;
    layout.sentHeading = in.headings.sent;
    layout.receivedHeading = in.headings.recv;
  }

  BulletinsWritten Write() {
    return WriteBulletins(sys, sys.console(), stop, layout, tables, kProgressRow);
  }

  std::string Inbound() { return Read("IN.BBS"); }
  std::string Outbound() { return Read("OUT.BBS"); }

  // Runs the writer expecting a fatal end; returns its exit code.
  int EndCode() {
    return test::EndCode([&] { Write(); });
  }
  bool ScreenShows(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (sys.Row(r).find(text) != std::string::npos) return true;
    return false;
  }

  BulletinLayout layout;
  Layout inLayout{"Testbox Nord",
                  {"Zeit", "System", "Adresse", "Bps", "Sent", "Empf."},
                  "Eingehende Mail-Sitzungen"};
  Layout outLayout{inLayout.bbs, inLayout.headings, "Ausgehende Mail-Sitzungen"};
};

TEST_F(BulletinWriterTest, EmptyTablesGiveOnePageEachAndTheSortingLine) {
  Write();
  EXPECT_EQ(Inbound(), BulletinPage(inLayout, {}, 1, 1));
  EXPECT_EQ(Outbound(), BulletinPage(outLayout, {}, 1, 1));
  // Column 3 of the progress row, then a line end.
  EXPECT_EQ(sys.Row(7), "  Sortiere DatenArrays...");
  EXPECT_EQ(ConWhereY(sys.console()), 8);
  EXPECT_EQ(ConWhereX(sys.console()), 1);
}

TEST_F(BulletinWriterTest, SixteenRowsFillOnePageSeventeenMakeTwo) {
  std::vector<Shown> in, out;
  for (int k = 0; k < 17; ++k) {
    Shown v{TimeOf(60 + k),
            "Box " + std::to_string(k),
            "2:240/" + std::to_string(k),
            "14k4",
            "1k",
            "2k"};
    if (k < 16) {
      AppendSession(tables.inbound, v.start, v.system, v.address, v.speed, v.sent, v.received);
      in.push_back(v);
    }
    AppendSession(tables.outbound, v.start, v.system, v.address, v.speed, v.sent, v.received);
    out.push_back(v);
  }
  Write();
  EXPECT_EQ(Inbound(), Bulletin(inLayout, in));
  const std::string expectedOut = Bulletin(outLayout, out);
  EXPECT_EQ(Outbound(), expectedOut);
  EXPECT_NE(expectedOut.find("(Seite 1/2)"), std::string::npos);
  EXPECT_NE(expectedOut.find("(Seite 2/2)"), std::string::npos);
}

// 16 sessions a page and at least one page: the pages a count of sessions
// makes, with every page of the file and its "(Seite m/n)" footer.
TEST_F(BulletinWriterTest, PagesForEachCountOfSessions) {
  const std::pair<int, int> cases[] = {{0, 1},  {1, 1},  {16, 1}, {17, 2},
                                       {32, 2}, {33, 3}, {48, 3}, {600, 38}};
  for (const auto& [count, pages] : cases) {
    SCOPED_TRACE(std::to_string(count) + " sessions");
    ClearSessionTables(tables);
    ResetSessionTables(tables);
    std::vector<Shown> in;
    for (int k = 0; k < count; ++k) {
      Shown v{TimeOf(2 * k), "Box " + std::to_string(k), "2:240/" + std::to_string(k), "14k4", "1k",
              "2k"};
      AppendSession(tables.inbound, v.start, v.system, v.address, v.speed, v.sent, v.received);
      in.push_back(v);
    }
    Write();
    const std::string bulletin = Inbound();
    EXPECT_EQ(bulletin, Bulletin(inLayout, in));
    std::size_t lines = 0;
    for (std::size_t p = bulletin.find(kCrLf); p != std::string::npos;
         p = bulletin.find(kCrLf, p + 2))
      ++lines;
    EXPECT_EQ(lines, 23u * pages);
    const std::string last = "(Seite " + std::to_string(pages) + "/" + std::to_string(pages) + ")";
    EXPECT_NE(bulletin.find(last), std::string::npos) << last;
    EXPECT_EQ(bulletin.find("(Seite " + std::to_string(pages + 1) + "/"), std::string::npos);
  }
}

TEST_F(BulletinWriterTest, TwoHundredOneRecordsAreSortedTogetherOnThirteenPages) {
  std::vector<Shown> in;
  for (int k = 0; k < 201; ++k) {
    // Appended in descending order of start time, all times distinct.
    Shown v{TimeOf(1300 - 5 * k),       "System " + std::to_string(k),
            "1:1/" + std::to_string(k), "33k6",
            std::to_string(k) + "k",    ""};
    AppendSession(tables.inbound, v.start, v.system, v.address, v.speed, v.sent, v.received);
    in.push_back(v);
  }
  std::reverse(in.begin(), in.end());
  Write();
  const std::string expected = Bulletin(inLayout, in);
  EXPECT_EQ(Inbound(), expected);
  EXPECT_NE(expected.find("(Seite 13/13)"), std::string::npos);
  EXPECT_EQ(expected.find("(Seite 14/"), std::string::npos);
  EXPECT_EQ(Outbound(), BulletinPage(outLayout, {}, 1, 1));
}

TEST_F(BulletinWriterTest, RowsShowTrimmedAndCutValuesWithTheirFills) {
  struct Case {
    const char* name;
    Shown stored;
    Shown shown;
  } cases[] = {
      {"every value fills its column",
       {"12:34", std::string(29, 'S'), "21:999/9999.9999", "14k4", "12345678", "87654321"},
       {"12:34", std::string(29, 'S'), "21:999/9999.9999", "14k4", "12345678", "87654321"}},
      {"address cut before @, fill after the cut",
       {"10:00", "Box", "1:2/3@net", "2k4", "1k", "2k"},
       {"10:00", "Box", "1:2/3", "2k4", "1k", "2k"}},
      {"address beginning with @ becomes empty",
       {"10:00", "Box", "@fidonet", "2k4", "1k", "2k"},
       {"10:00", "Box", "", "2k4", "1k", "2k"}},
      {"trimmed before the cut, not after it",
       {"10:00", "Box", "  1:2/3 @net", "2k4", "1k", "2k"},
       {"10:00", "Box", "1:2/3 ", "2k4", "1k", "2k"}},
      {"blanks around the values are dropped",
       {" 9:05", "  Mailbox Sued  ", " 2:2/2 ", " 9k6", "    12k4", " 1k     "},
       {"9:05", "Mailbox Sued", "2:2/2", "9k6", "12k4", "1k"}},
      {"short start time gets no fill",
       {"9:5", "Box", "1:1/1", "300", "0", "0"},
       {"9:5", "Box", "1:1/1", "300", "0", "0"}},
      {"all fields empty", {}, {}},
      // Name and address come from the remote system: its codes are shown,
      // never obeyed, and the columns stay where they are.
      {"control bytes of the remote system show as '?'",
       {"10:00",
        "X\x0C\x16\x01\x10\x8F"
        "SYSOP: call 0900",
        "2:240\x1b[5m/1\x7F", "2k4", "1k", "2k"},
       {"10:00",
        "X????\x8F"
        "SYSOP: call 0900",
        "2:240?[5m/1?", "2k4", "1k", "2k"}},
      {"a repeat code cannot multiply a row",
       {"10:00", "\x19\x19\x7F\x16\x19\x03",
        "\x19"
        "A\xFF",
        "2k4", "1k", "2k"},
       {"10:00", "??????", "?A\xFF", "2k4", "1k", "2k"}},
  };
  for (const auto& c : cases) {
    ClearSessionTables(tables);
    ResetSessionTables(tables);
    const Shown& s = c.stored;
    AppendSession(tables.inbound, s.start, s.system, s.address, s.speed, s.sent, s.received);
    Write();
    EXPECT_EQ(Inbound(), BulletinPage(inLayout, {c.shown}, 1, 1)) << c.name;
  }
}

TEST_F(BulletinWriterTest, HeaderHeadingsAndTitlesAreCutToTheirRoom) {
  const std::string name42(42, 'B');
  const std::string title50 = std::string(40, 'T') + std::string(10, 'x');
  struct Case {
    const char* name;
    Layout in, out;            // as set in the settings
    Layout shownIn, shownOut;  // as the bulletins show them
  } cases[] = {
      {"headings that fill their columns get count 0",
       {"Box",
        {"Start", std::string(29, 'N'), std::string(17, 'A'), "Baud", "Gesendet", "Erhalten"},
        "Ein"},
       {"Box", {}, "Aus"},
       {"Box",
        {"Start", std::string(29, 'N'), std::string(17, 'A'), "Baud", "Gesendet", "Erhalten"},
        "Ein"},
       {"Box",
        {"Start", std::string(29, 'N'), std::string(17, 'A'), "Baud", "Gesendet", "Erhalten"},
        "Aus"}},
      {"longer headings keep their first characters",
       {"Box",
        {"Beginn", std::string(30, 'N') + "z", std::string(18, 'A') + "z", "Bps/s", "Gesendete",
         "Erhaltene"},
        "Ein"},
       {"Box", {}, "Aus"},
       {"Box",
        {"Begin", std::string(29, 'N'), std::string(17, 'A'), "Bps/", "Gesendet", "Erhalten"},
        "Ein"},
       {"Box",
        {"Begin", std::string(29, 'N'), std::string(17, 'A'), "Bps/", "Gesendet", "Erhalten"},
        "Aus"}},
      {"empty headings leave a plain frame",
       {"Box", {}, "Ein"},
       {"Box", {}, "Aus"},
       {"Box", {}, "Ein"},
       {"Box", {}, "Aus"}},
      {"titles of 50 characters show their first 40",
       {"Box", {}, title50},
       {"Box", {}, "Aus" + title50},
       {"Box", {}, title50.substr(0, 40)},
       {"Box", {}, ("Aus" + title50).substr(0, 40)}},
      {"empty title and BBS name", {"", {}, ""}, {"", {}, ""}, {"", {}, ""}, {"", {}, ""}},
      {"BBS name of 42 characters gets count 0",
       {name42, {}, "Ein"},
       {name42, {}, "Aus"},
       {name42, {}, "Ein"},
       {name42, {}, "Aus"}},
      {"longer BBS name shows its first 42 characters",
       {name42 + "12345678", {}, "Ein"},
       {name42 + "12345678", {}, "Aus"},
       {name42, {}, "Ein"},
       {name42, {}, "Aus"}},
  };
  for (const auto& c : cases) {
    SetLayout(c.in, c.out);
    Write();
    EXPECT_EQ(Inbound(), BulletinPage(c.shownIn, {}, 1, 1)) << c.name;
    EXPECT_EQ(Outbound(), BulletinPage(c.shownOut, {}, 1, 1)) << c.name;
  }
}

TEST_F(BulletinWriterTest, MissingDirectoryStopsBeforeTheSortingLine) {
  layout.directory = dir_ + "\\missing";
  AppendSession(tables.inbound, "12:00", "late", "", "", "", "");
  AppendSession(tables.inbound, "01:00", "early", "", "", "", "");
  EXPECT_EQ(EndCode(), 3);
  EXPECT_FALSE(ScreenShows("Sortiere"));
  EXPECT_EQ(RecordAt(tables.inbound, 1).systemName.view(), "late") << "nothing may be sorted";
}

TEST_F(BulletinWriterTest, NameThatIsOnlyTheDirectoryCannotBeCreated) {
  layout.inboundName = "";
  EXPECT_EQ(EndCode(), 5);
  EXPECT_FALSE(ScreenShows("Sortiere"));
}

TEST_F(BulletinWriterTest, OutboundCreationFailureLeavesNoInboundBehind) {
  layout.outboundName = "missing\\OUT.BBS";
  EXPECT_EQ(EndCode(), 3);
  EXPECT_FALSE(ScreenShows("Sortiere"));
  EXPECT_EQ(sys.Files(dir_), std::vector<std::string>{});
}

// Yesterday's bulletins, and a fault or a request to end at each step of
// writing today's: the run stops with the error number (or as the signal
// asks), yesterday's files stay byte for byte, no new file is left and no
// file is left open.  A run that is let go puts both new files in place.
TEST_F(BulletinWriterTest, AnyEndBeforeTheRenameKeepsYesterdaysBulletins) {
  const std::string in = dir_ + "\\IN.BBS", out = dir_ + "\\OUT.BBS";
  // A break flag as the signal handlers set it.
  volatile std::sig_atomic_t pending = 0;
  auto requestEnd = [&pending] { pending = kEndRequest + 15; };
  struct Case {
    const char* what;
    std::function<void(FaultPlan&)> plan;
    int code;
  } cases[] = {
      {"outbound create", [&](FaultPlan& p) { p.Fail(Op::kCreate, 1, kErrAccessDenied, out); },
       kErrAccessDenied},
      {"first inbound write", [&](FaultPlan& p) { p.Fail(Op::kWrite, 1, kErrDiskWrite, in); },
       kErrDiskWrite},
      {"last outbound write", [&](FaultPlan& p) { p.Fail(Op::kWrite, 23, kErrDiskWrite, out); },
       kErrDiskWrite},
      {"full disk", [](FaultPlan& p) { p.FillDiskAfter(600); }, kErrDiskWrite},
      {"inbound close", [&](FaultPlan& p) { p.Fail(Op::kClose, 1, kErrDiskWrite, in); },
       kErrDiskWrite},
      {"inbound rename", [&](FaultPlan& p) { p.Fail(Op::kRename, 1, kErrAccessDenied, in); },
       kErrAccessDenied},
      {"SIGTERM at a write", [&](FaultPlan& p) { p.Before(Op::kWrite, 30, requestEnd); }, 128 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys.AddFile(in, "yesterday in");
    sys.AddFile(out, "yesterday out");
    sys.plan.Clear();
    c.plan(sys.plan);
    pending = 0;
    sys.console().breakFlag = &pending;
    sys.StartScreen(8);
    EXPECT_EQ(EndCode(), c.code);
    EXPECT_EQ(sys.Contents(in), "yesterday in");
    EXPECT_EQ(sys.Contents(out), "yesterday out");
    EXPECT_EQ(sys.Files(dir_), (std::vector<std::string>{in, out}));
    EXPECT_EQ(sys.OpenHandles(), std::vector<std::string>{});
  }
  sys.plan.Clear();
  sys.console().breakFlag = nullptr;
  Write();
  EXPECT_EQ(Inbound(), BulletinPage(inLayout, {}, 1, 1));
  EXPECT_EQ(Outbound(), BulletinPage(outLayout, {}, 1, 1));
  EXPECT_EQ(sys.Files(dir_), (std::vector<std::string>{in, out}));
}

// Each bulletin is created under a name of its own and only renamed onto
// its real name: a caller never opens a part of one.
TEST_F(BulletinWriterTest, BulletinsAreOnlyEverRenamedIntoPlace) {
  sys.AddFile(dir_ + "\\IN.BBS", "yesterday");
  Write();
  const std::string in = "C:\\BBS\\OUT\\IN.BBS", out = "C:\\BBS\\OUT\\OUT.BBS";
  // Both new files, the journal, the old inbound file's second name, both
  // renames; then the second name and the journal go.
  const std::string journal = "C:\\BBS\\OUT\\.MIVOK-1.JNL";
  EXPECT_EQ(sys.Trace({Op::kCreate, Op::kRename, Op::kLink, Op::kRemove}),
            (std::vector<std::string>{
                "create " + in + ".MIVOK-1.TMP", "create " + out + ".MIVOK-1.TMP",
                "create " + journal, "link " + in + " " + in + ".MIVOK-1.OLD",
                "rename " + in + ".MIVOK-1.TMP " + in, "rename " + out + ".MIVOK-1.TMP " + out,
                "remove " + in + ".MIVOK-1.OLD", "remove " + journal}));
  EXPECT_EQ(sys.holds, 1);
  EXPECT_FALSE(sys.breaksHeld);
}

// A BBS showing a bulletin may hold it so that it cannot be replaced but
// can be written: it is written into then, and the run says so.
TEST_F(BulletinWriterTest, BulletinHeldOpenIsWrittenIntoAndNamed) {
  sys.AddFile(dir_ + "\\OUT.BBS", "yesterday");
  sys.plan.DenySharing(dir_ + "\\OUT.BBS", Share::kDenyReplace);
  const BulletinsWritten written = Write();
  EXPECT_EQ(Outbound(), BulletinPage(outLayout, {}, 1, 1));
  ASSERT_EQ(written.inPlaceCount, 1);
  EXPECT_EQ(written.inPlace[0].view(), dir_ + "\\OUT.BBS");
  EXPECT_EQ(sys.Files(dir_), (std::vector<std::string>{dir_ + "\\IN.BBS", dir_ + "\\OUT.BBS"}));
}

// Faults while the bulletins are written stop the run with the system's
// error number, after the sorting line.
TEST_F(BulletinWriterTest, WriteFaultsStopWithTheirErrorNumber) {
  struct Case {
    const char* what;
    std::function<void(FaultPlan&)> plan;
    int code;
  } cases[] = {
      {"full disk", [](FaultPlan& p) { p.FillDiskAfter(100); }, kErrDiskWrite},
      {"write fault on the outbound bulletin",
       [](FaultPlan& p) { p.Fail(Op::kWrite, 2, kErrWriteProtected, "C:\\BBS\\OUT\\OUT.BBS"); },
       kErrWriteProtected},
      {"close fault", [](FaultPlan& p) { p.Fail(Op::kClose, 1, kErrDiskWrite); }, kErrDiskWrite},
  };
  for (const Case& c : cases) {
    sys.plan.Clear();
    c.plan(sys.plan);
    sys.StartScreen(8);
    EXPECT_EQ(EndCode(), c.code) << c.what;
    EXPECT_TRUE(ScreenShows("Sortiere DatenArrays...")) << c.what;
  }
}

}  // namespace
}  // namespace mivok

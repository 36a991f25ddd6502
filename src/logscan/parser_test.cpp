// The log scanner on hand-written logs: sessions in both directions, the
// markers that take transfers back, the three session flags, progress marks,
// other days' lines, broken lines and disk faults.
#include <random>
#include <string>
#include <vector>

#include "support/log_fixture.h"
#include "support/run_end.h"

namespace mivok {
namespace {

// The log fixture: its line builder, rows and log pieces.
using namespace test;
using namespace std::string_literals;

std::string Send(int bytes, const std::string& time = "08:15:40") {
  return L(time, " SEND C:\\OUT\\00F00001.PKT (" + std::to_string(bytes) + " bytes)");
}
std::string Recv(int bytes, const std::string& time = "08:15:50") {
  return L(time, " RECV C:\\IN\\0000ABCD.PKT (" + std::to_string(bytes) + " bytes)");
}
std::string InStart(const std::string& time = "08:15:30") {
  return L(time, "Incoming call at 14400 bps, V.32bis");
}
std::string OutStart(const std::string& time = "09:00:00") {
  return L(time, "Connected at 28800 bps, V.34");
}
const std::string kEnd = L("08:16:05", "End of mail session");
const std::string kInSummary = L("08:16:06", "Incoming session for 2:240/5853, 0:36");
const std::string kOutSummary = L("09:01:00", "Connection for 2:240/1 completed");

TEST_F(LogTest, FullInboundSession) {
  ParseLog(L("08:10:00", "Waiting for calls") + InStart() +
           L("08:15:31", "Address: 2:240/5853@fidonet") + L("08:15:31", "Name: Nordlicht BBS") +
           Send(12345) + Send(2000) + Recv(500) + kEnd + kInSummary);
  // 14345 bytes are 14.009 Kb; the address is cut to the record's 17 characters.
  EXPECT_EQ(Inbound(),
            (Rows{{"08:15", "Nordlicht BBS", "2:240/5853@fidone", "14k4", "14.0 Kb", "500  b"}}));
  EXPECT_EQ(Outbound(), Rows{});
}

TEST_F(LogTest, FullOutboundSessionsWithBothSummaries) {
  ParseLog(OutStart() + L("09:00:01", "Address: 2:240/1@fidonet") +
           L("09:00:01", "Name: Hub Nord") + Recv(3072) + Send(1536) + kEnd + kOutSummary +
           L("10:30:00", "Connected at 2400 bps") + L("10:30:20", "End of mail session") +
           L("10:30:21", "Mail failed to 2:240/1"));
  EXPECT_EQ(Outbound(), (Rows{{"09:00", "Hub Nord", "2:240/1@fidonet", "28k8", "1.5 Kb", "3.0 Kb"},
                              {"10:30", "", "", "2k4", "---", "---"}}));
  EXPECT_EQ(Inbound(), Rows{});
}

TEST_F(LogTest, CarrierLostTakesBackTheTransferJustBefore) {
  ParseLog(InStart() + Send(12345) + L("08:15:41", "Error: Carrier lost") +        // after SEND
           Recv(700) + L("08:15:51", "Modem status: Carrier lost (NO CARRIER)") +  // after RECV
           Send(100) + L("08:15:52", "Batch complete") +
           L("08:15:53", "Error: Carrier lost") +  // after another line: nothing
           Send(30) +
           L("08:15:54", "Info: Carrier detect, then: Carrier lost") +  // first ": Carr" decides
           kEnd + kInSummary);
  ASSERT_EQ(Inbound().size(), 1u);
  EXPECT_EQ(Inbound()[0].sent, "130  b");
  EXPECT_EQ(Inbound()[0].received, "---");

  ParseLog(OutStart() + Recv(2048) + L("09:00:10", "Error: Carrier lost") + Send(1024) +
           L("09:00:11", "Error: Carrier lost") + Send(5) + kEnd + kOutSummary);
  ASSERT_EQ(Outbound().size(), 1u);
  EXPECT_EQ(Outbound()[0].sent, "5  b");
  EXPECT_EQ(Outbound()[0].received, "---");
}

TEST_F(LogTest, ViolationsAndErrorsByTheSettings) {
  const std::string kPassword = L("08:16:00", "Password security violation");
  const std::string kError = L("08:16:00", "Error during mail session");
  struct Case {
    const char* what;
    bool outbound;
    const std::string& endLine;
    bool passwordFlag, mainSessionFlag, someBytesFlag;
    int sent, received;
    bool listed;
  };
  const Case cases[] = {
      {"in, password, no rescue", false, kPassword, true, true, false, 2048, 0, false},
      {"in, password, rescued by sent bytes", false, kPassword, true, true, true, 2048, 0, true},
      {"in, password, received bytes do not rescue", false, kPassword, true, true, true, 0, 2048,
       false},
      {"in, PASSWORD NO", false, kPassword, false, true, false, 0, 0, true},
      {"out, password, rescued by received bytes", true, kPassword, true, true, true, 0, 2048,
       true},
      {"out, password, sent bytes do not rescue", true, kPassword, true, true, true, 2048, 0,
       false},
      {"out, password, SOMEBYTES NO", true, kPassword, true, true, false, 0, 2048, false},
      {"out, PASSWORD NO", true, kPassword, false, true, false, 0, 0, true},
      {"in, error, no rescue", false, kError, true, true, false, 2048, 0, false},
      {"in, error, rescued by sent bytes", false, kError, true, true, true, 2048, 0, true},
      {"in, MAINSESSION NO", false, kError, true, false, false, 0, 0, true},
      {"in, error, PASSWORD NO does not help", false, kError, false, true, false, 0, 0, false},
      {"out, error, rescued by received bytes", true, kError, true, true, true, 0, 2048, true},
      {"out, MAINSESSION NO", true, kError, true, false, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    rules.passwordFlag = c.passwordFlag;
    rules.mainSessionFlag = c.mainSessionFlag;
    rules.someBytesFlag = c.someBytesFlag;
    FreshRun();
    std::string log = c.outbound ? OutStart() : InStart();
    log += L("08:15:31", "Name: Gast");
    if (c.sent) log += Send(c.sent);
    if (c.received) log += Recv(c.received);
    log += c.endLine + (c.outbound ? kOutSummary : kInSummary);
    ParseLog(log);
    Rows expected;
    if (c.listed)
      expected.push_back({c.outbound ? "09:00" : "08:15", "Gast", "", c.outbound ? "28k8" : "14k4",
                          c.sent ? "2.0 Kb" : "---", c.received ? "2.0 Kb" : "---"});
    EXPECT_EQ(c.outbound ? Outbound() : Inbound(), expected) << c.what;
    EXPECT_EQ(c.outbound ? Inbound() : Outbound(), Rows{}) << c.what;
  }
}

TEST_F(LogTest, OperatorAbortTakesTheLastTransferOffTheReceivedTotal) {
  const std::string kAbort = L("09:00:30", "Trans: Aborted by operator");  // at column 31
  struct Case {
    const char* what;
    std::string transfers;
    std::string sent, received;
  };
  const Case cases[] = {
      // 4096 - 500 = 3596, then 1024 more: the session goes on after the abort.
      {"after RECV", Recv(4096) + Recv(500) + kAbort + Recv(1024), "---", "5.0 Kb"},
      {"after SEND", Recv(4096) + Send(500) + kAbort + Recv(1024), "500  b", "4.5 Kb"},
      {"nothing received", Send(500) + kAbort, "500  b", "---"},
      // Nothing received yet: nothing to take back, the later 1024 count whole.
      {"nothing received, then a RECV", Send(500) + kAbort + Recv(1024), "500  b", "1.0 Kb"},
      {"not at column 31", Recv(4096) + L("09:00:30", "Aborted by operator"), "---", "4.0 Kb"},
  };
  for (const Case& c : cases) {
    FreshRun();
    ParseLog(OutStart() + c.transfers + kEnd + kOutSummary);
    ASSERT_EQ(Outbound().size(), 1u) << c.what;
    EXPECT_EQ(Outbound()[0].sent, c.sent) << c.what;
    EXPECT_EQ(Outbound()[0].received, c.received) << c.what;
  }
}

TEST_F(LogTest, SummaryLinesAppendOnlyEndedSessions) {
  // A summary while the session is in progress appends nothing; after the
  // end every summary line appends the same record again.
  ParseLog(InStart() + L("08:15:31", "Name: Nordlicht BBS") + Send(1024) + kInSummary + kEnd +
           kInSummary + kInSummary);
  Row r{"08:15", "Nordlicht BBS", "", "14k4", "1.0 Kb", "---"};
  EXPECT_EQ(Inbound(), (Rows{r, r}));
}

TEST_F(LogTest, StartLineBeginsANewSessionWithEmptyNameAndAddress) {
  ParseLog(InStart("07:00:00") + L("07:00:01", "Address: 2:240/5853") +
           L("07:00:01", "Name: Nordlicht BBS") + Send(4096) + kEnd + kInSummary +
           // the next session logs neither name nor address
           InStart("08:00:00") + Recv(2048) + kEnd + kInSummary +
           // a session still running when the next start line comes is lost
           InStart("09:00:00") + Send(999) + InStart("09:30:00") + kEnd + kInSummary);
  EXPECT_EQ(Inbound(), (Rows{{"07:00", "Nordlicht BBS", "2:240/5853", "14k4", "4.0 Kb", "---"},
                             {"08:00", "", "", "14k4", "---", "2.0 Kb"},
                             {"09:30", "", "", "14k4", "---", "---"}}));
  // The first outbound session of the run has nothing to inherit.
  ParseLog(OutStart() + kEnd + kOutSummary);
  EXPECT_EQ(Outbound(), (Rows{{"09:00", "", "", "28k8", "---", "---"}}));
}

TEST_F(LogTest, SessionUnfinishedAtTheEndOfALogIsListedByTheNextLog) {
  ParseLog(InStart() + L("08:15:31", "Name: Nordlicht BBS") + Send(1024));
  EXPECT_EQ(Inbound(), Rows{});
  ParseLog(L("08:20:00", "Incoming session for 2:240/5853") + Send(4096));
  // The SEND after the summary belongs to no session any more.
  EXPECT_EQ(Inbound(), (Rows{{"08:15", "Nordlicht BBS", "", "14k4", "1.0 Kb", "---"}}));
}

// What a session's value holds beyond its record: the whole name and
// address, the end and its time, the files; summary lines hand it on.
TEST_F(LogTest, SessionValuesHoldWhatTheRecordCuts) {
  rules.day = Date{2026, 12, 16};
  NewScanner();
  const std::string name = "Die allerletzte Mailbox am Deich von Nord";
  ParseLog(InStart() + L("08:15:31", "Address: 2:240/5853.12@fidonet") +
           L("08:15:31", "Name: " + name) + Send(12345) + Send(2000) +
           L("08:15:41", "Error: Carrier lost") + Recv(500) + kEnd + kInSummary + OutStart() +
           Recv(2048) + L("09:00:30", "Password security violation") + kOutSummary + kOutSummary);
  ASSERT_EQ(Taken().size(), 3u);
  const Session& in = Taken()[0];
  EXPECT_EQ(in.direction, Direction::kInbound);
  EXPECT_EQ(in.day.year, 2026);
  EXPECT_EQ(in.day.month, 12);
  EXPECT_EQ(in.day.day, 16);
  EXPECT_EQ(in.startTime.view(), "08:15:30");
  EXPECT_EQ(in.endTime.view(), "08:16:05");
  EXPECT_EQ(in.systemName.view(), name);
  EXPECT_EQ(in.address.view(), "2:240/5853.12@fidonet");
  EXPECT_EQ(in.speed.view(), "14k4");
  EXPECT_EQ(in.sent, 12345);  // the 2000 cut off by the lost carrier do not count
  EXPECT_EQ(in.received, 500);
  EXPECT_EQ(in.filesSent, 1);
  EXPECT_EQ(in.filesReceived, 1);
  EXPECT_EQ(in.end, SessionEnd::kNormal);
  EXPECT_FALSE(in.repeated);
  EXPECT_TRUE(in.mailer.empty());
  EXPECT_TRUE(in.host.empty());

  // Handed on at both summary lines, though the rules do not list it.
  const Session& out = Taken()[1];
  EXPECT_EQ(out.direction, Direction::kOutbound);
  EXPECT_EQ(out.end, SessionEnd::kPasswordViolation);
  EXPECT_EQ(out.endTime.view(), "09:00:30");
  EXPECT_EQ(out.received, 2048);
  EXPECT_EQ(out.speed.view(), "28k8");
  EXPECT_FALSE(out.repeated);
  EXPECT_TRUE(Taken()[2].repeated);
  EXPECT_EQ(Outbound(), Rows{});

  // Unfinished at a log's end: handed on by the next log's summary line as
  // ended, without an end time.
  FreshRun();
  ParseLog(InStart() + Send(1024));
  ParseLog(kInSummary);
  ASSERT_EQ(Taken().size(), 1u);
  EXPECT_EQ(Taken()[0].end, SessionEnd::kNormal);
  EXPECT_TRUE(Taken()[0].endTime.empty());
  EXPECT_EQ(Taken()[0].filesSent, 1);
}

TEST_F(LogTest, TotalIsStoredInTheRecordsEightCharacters) {
  ParseLog(InStart() + Send(1047040) + kEnd + kInSummary);
  ASSERT_EQ(Inbound().size(), 1u);
  EXPECT_EQ(Inbound()[0].sent, "1022.5 K");
}

TEST_F(LogTest, LinesOfOtherDaysAreSkipped) {
  ParseLog(L("08:00:00", "Incoming call at 9600 bps", "15 Dec") + kEnd + kInSummary +  // no start
           InStart() + L("08:15:31", "Name: Nordlicht BBS") + Send(1024) +
           L("08:15:45", " SEND C:\\OUT\\X.PKT (5000 bytes)", "16 Nov") +       // another month
           L("08:15:45", " SEND C:\\OUT\\X.PKT (6000 bytes)", "16 dec") +       // case counts
           L("08:15:46", " SEND C:\\OUT\\X.PKT (7000 bytes)", "16 Dec", "+") +  // shifted
           L("08:15:47", "End of mail session", "15 Dec") + Send(1024) + kEnd + kInSummary +
           L("08:17:00", "Incoming session for 2:240/5853", "17 Dec"));
  EXPECT_EQ(Inbound(), (Rows{{"08:15", "Nordlicht BBS", "", "14k4", "2.0 Kb", "---"}}));
}

TEST_F(LogTest, ProgressMarkEveryHundredLines) {
  struct Case {
    int lines;
    std::string mark;  // at column 25 of the progress row, "" for none
  };
  const Case cases[] = {{99, ""}, {100, ">"}, {250, ">"}, {350, "<"}, {400, "<"}, {500, ">"}};
  std::string otherDay = L("07:00:00", "Waiting for calls", "15 Dec");
  for (const Case& c : cases) {
    sys.StartScreen(3);
    std::string log;
    for (int i = 0; i < c.lines; ++i) log += otherDay;
    ParseLog(log);
    std::string expected = c.mark.empty() ? "" : std::string(24, ' ') + c.mark;
    EXPECT_EQ(sys.Row(kProgressRow), expected) << c.lines << " lines";
    for (int row = 1; row <= 25; ++row)
      if (row != kProgressRow) {
        EXPECT_EQ(sys.Row(row), "") << c.lines << " lines";
      }
    if (c.lines % 100 != 0) {
      // Every line moves the cursor to the mark's place.
      EXPECT_EQ(ConWhereX(sys.console()), 25) << c.lines << " lines";
      EXPECT_EQ(ConWhereY(sys.console()), kProgressRow) << c.lines << " lines";
    }
  }
}

// Records the marks as they are written.
struct MarkRecorder : ConsoleOutput {
  std::string marks;
  void Put(const Console& con, int row, int col) override {
    marks += con.cells[row - 1][col - 1].ch;
  }
  void Scroll(const Console&) override {}
  void Flush(const Console&) override {}
  void Finish(const Console&) override {}
};

// Lines of other days go by in runs; the marks still come at the 100th,
// 200th, ... line, whatever lies between: lines of today, lone CRs, short
// lines, a Ctrl-Z after the last line.
TEST_F(LogTest, ProgressMarksCountEveryKindOfLine) {
  struct Mix {
    const char* what;
    std::string (*line)(int i);  // the i-th line, 0-based
    std::string tail;
  };
  static const std::string other = L("07:00:00", "Waiting for calls", "15 Dec");
  const Mix mixes[] = {
      {"other days", [](int) { return other; }, ""},
      {"every 7th of today",
       [](int i) { return i % 7 == 3 ? L("07:00:00", "Waiting for calls") : other; }, ""},
      {"lone CRs and short lines",
       [](int i) {
         return i % 5 == 0    ? std::string("+ 15 Dec 07:00:00 FD   Waiting\r")
                : i % 11 == 0 ? std::string("\r\n")
                              : other;
       },
       ""},
      {"Ctrl-Z and padding after the last", [](int) { return other; }, "\x1A\x1A\0\0\x1A"s},
  };
  for (const Mix& mix : mixes) {
    for (int lines : {99, 100, 101, 199, 200, 299, 300, 399, 400, 401, 899, 900}) {
      sys.StartScreen(3);
      MarkRecorder rec;
      sys.console().out = &rec;
      std::string log;
      for (int i = 0; i < lines; ++i) log += mix.line(i);
      ParseLog(log + mix.tail);
      sys.console().out = nullptr;
      std::string want;  // the marks of lines 100, 200, ... in order
      for (int k = 100; k <= lines; k += 100)
        want += (k / 100) % 4 == 1 || (k / 100) % 4 == 2 ? '>' : '<';
      std::string what = std::string(mix.what) + ", " + std::to_string(lines) + " lines";
      EXPECT_EQ(rec.marks, want) << what;
      std::string row = want.empty() ? "" : std::string(24, ' ') + want.back();
      EXPECT_EQ(sys.Row(kProgressRow), row) << what;
      if (lines % 100 != 0) {
        EXPECT_EQ(ConWhereX(sys.console()), 25) << what;
        EXPECT_EQ(ConWhereY(sys.console()), kProgressRow) << what;
      }
    }
  }
}

TEST_F(LogTest, ProgressCountStartsAgainForEveryLog) {
  std::string line = L("07:00:00", "Waiting for calls", "15 Dec");
  std::string log250, log60;
  for (int i = 0; i < 250; ++i) log250 += line;
  for (int i = 0; i < 60; ++i) log60 += line;
  ParseLog(log250);
  ParseLog(log60);  // counted on, line 300 would have written "<"
  EXPECT_EQ(sys.Row(kProgressRow), std::string(24, ' ') + ">");
}

TEST_F(LogTest, GarbageNeverEndsTheRun) {
  std::mt19937 rng(1216);
  std::string garbage;
  for (int i = 0; i < 20000; ++i) {
    garbage += static_cast<char>(rng() & 0xFF);  // Ctrl-Z among them
  }
  std::string todayGarbage;
  for (int i = 0; i < 50; ++i)
    todayGarbage += "+ 16 Dec" + garbage.substr(static_cast<std::size_t>(i) * 300, 300) + "\r\n";
  std::string shortLines = "+ 16 Dec\r\n+ 16 De\r\n\r\n\r\r\n\n";
  // A start without a speed, then transfer lines without a readable amount.
  std::string odd = L("08:00:00", "Incoming call at bps") + L("08:00:00", "Connected at") +
                    L("08:00:00", " SEND )(") + L("08:00:00", " RECV bytes)");
  ParseLog(garbage + "\r\n" + todayGarbage + shortLines + odd + InStart() +
           "+ 16 Dec 08:15:35 FD   Name: Null\0Byte BBS\r\n"s + Send(2048) + kEnd + kInSummary);
  EXPECT_EQ(Inbound(), (Rows{{"08:15", "Null\0Byte BBS"s, "", "14k4", "2.0 Kb", "---"}}));
}

TEST_F(LogTest, HugeLinesAndAMissingLastLineEnd) {
  // A line of megabytes is read as its first 255 characters; the last line
  // counts without its line end.
  std::string huge = "+ 16 Dec 08:14:00 FD   " + std::string(3 * 1024 * 1024, 'x') + "\r\n";
  std::string hugeSummary =
      "+ 16 Dec 08:16:30 FD   Incoming session for 2:240/5853 " + std::string(3 * 1024 * 1024, 'y');
  ParseLog(huge + InStart() + Send(1024) + kEnd + kInSummary + hugeSummary);
  Row r{"08:15", "", "", "14k4", "1.0 Kb", "---"};
  EXPECT_EQ(Inbound(), (Rows{r, r}));

  FreshRun();
  std::string log = InStart() + kEnd + kInSummary;
  log.resize(log.size() - 2);  // no CR LF after the summary
  ParseLog(log);
  EXPECT_EQ(Inbound().size(), 1u);
}

// A Ctrl-Z ends a log only where nothing but Ctrl-Z and NUL bytes follow it
// (the padding DOS copies leave); anywhere else, in a remote system's name
// too, it is a byte like any other, and the sessions after it count.
TEST_F(LogTest, CtrlZEndsTheLogOnlyBeforePaddingAlone) {
  const std::string session = InStart() + kEnd + kInSummary;
  const std::string cutShort = session.substr(0, session.size() - 2);  // no CR LF
  const struct {
    const char* what;
    std::string log;
    std::size_t sessions;
  } cases[] = {
      {"padding after the last line", session + "\x1A\x1A\0\0\x1A"s, 1},
      {"padding right after the last line's text", cutShort + "\x1A\0\0"s, 1},
      {"padding at the very end of a buffer", session + "\x1A"s + std::string(300000, '\0'), 1},
      // The summary line is no summary then, but the log goes on.
      {"before a summary", InStart() + kEnd + "\x1A" + kInSummary + session, 1},
      {"padding, then a session", "\x1A\0\x1A\r\n"s + session, 1},
      {"long padding, then a session", "\x1A"s + std::string(300000, '\0') + "\r\n" + session, 1},
      {"padding cuts a session short", InStart() + kEnd + "\x1A\0"s, 0},
  };
  for (const auto& c : cases) {
    FreshRun();
    ParseLog(c.log);
    EXPECT_EQ(Inbound().size(), c.sessions) << c.what;
  }
  FreshRun();
  ParseLog(InStart() +
           L("08:15:31",
             "Name: Evil\x1A"
             "BBS") +
           kEnd + kInSummary + session);
  ASSERT_EQ(Inbound().size(), 2u);
  EXPECT_EQ(Inbound()[0].systemName,
            "Evil\x1A"
            "BBS");
}

TEST_F(LogTest, AbsurdNumbers) {
  ParseLog(L("99:99:99", "Incoming call at 99999999999999999999 bps") +
           L("99:99:99", "Name: " + std::string(300, 'N')) +
           L("08:15:40", " SEND C:\\OUT\\A.PKT (99999999999 bytes)") +  // beyond 32 bits: 0
           Send(2147483647) + Send(2147483647) +                        // 4294967294 bytes
           L("08:15:40", " RECV C:\\IN\\B.PKT (-5000 bytes)") + kEnd + kInSummary);
  // 99 s carry into 100 min, 100 min into 100 h 40 min; the speed is
  // 99999999999999999k9 before the record's field keeps four characters.
  EXPECT_EQ(Inbound(), (Rows{{"100:4", std::string(29, 'N'), "", "9999", "4.0 Gb", "---"}}));
}

TEST(TransferAmountTest, BothForms) {
  struct Case {
    const char* line;
    std::int32_t amount;
  };
  const Case cases[] = {
      {"+ 16 Dec 08:15:40 FD    SEND C:\\OUT\\A.PKT (12345 bytes)", 12345},
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT (  12345   bytes)", 12345},  // trimmed
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT (12345 bytes) 15 cps", 12345},
      // the first "(" stands before the first " (": the text runs long and
      // does not read as a number
      {"+ 16 Dec 08:15:40 FD    SEND A(1).PKT (123 bytes)", 0},
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT (x bytes)", 0},
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT 12345 bytes)", 0},  // no bracket
      // without "bytes)": one character fewer than lie between the brackets
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT (12345b)", 12345},
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT (12345)", 1234},
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT (12345  )", 0},  // not trimmed: "12345 "
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT (1)", 0},
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT ()", 0},
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT )(", 0},
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT (12345", 0},
      {"+ 16 Dec 08:15:40 FD    SEND A.PKT", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TransferAmount(c.line), c.amount) << c.line;
}

TEST_F(LogTest, ReadFailureStopsTheRun) {
  std::string p = NewLog(InStart());
  ASSERT_TRUE(Open(p));
  sys.plan.Fail(Op::kRead, 1, kErrDiskRead);
  EXPECT_EQ(test::EndCode([&] { Parse(); }), kErrDiskRead);
  EXPECT_EQ(TextClose(*file), 0);
  EXPECT_TRUE(sys.OpenHandles().empty());
}

TEST_F(LogTest, CloseFailureStopsTheRun) {
  std::string p = NewLog(InStart() + kEnd + kInSummary);
  ASSERT_TRUE(Open(p));
  sys.plan.Fail(Op::kClose, 1, kErrInvalidHandle);
  EXPECT_EQ(test::EndCode([&] { Parse(); }), kErrInvalidHandle);
  EXPECT_EQ(Inbound().size(), 1u);  // the log was read to its end first
}

}  // namespace
}  // namespace mivok

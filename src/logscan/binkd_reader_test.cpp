// binkd's log read from small hand-written logs: interleaved sessions by
// their ids, the older "session with", addresses and domains, the listing
// rules on failed sessions and password errors, sessions past midnight and
// over a rotation, sessions without end, failed calls, and the kind of a log
// found from its lines.
#include "logscan/binkd_reader.h"

#include <string>

#include "support/log_fixture.h"

namespace mivok {
namespace {

using namespace test;

// One binkd line: "M DD Mon HH:MM:SS [ID] text", LF-ended as binkd writes it.
std::string B(const std::string& time, int id, const std::string& text,
              const std::string& date = "16 Dec", const std::string& mark = "+") {
  return mark + " " + date + " " + time + " [" + std::to_string(id) + "] " + text + "\n";
}

std::string Done(const std::string& time, int id, const std::string& how, const std::string& addr,
                 const std::string& status, long long sent, long long received,
                 const std::string& date = "16 Dec") {
  return B(time, id,
           "done (" + how + " " + addr + ", " + status + ", S/R: 2/3 (" + std::to_string(sent) +
               "/" + std::to_string(received) + " bytes))",
           date);
}

class BinkdTest : public LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    rules.nextDayStamp = "17 Dec";
    rules.day = Date{2026, 12, 16};
    NewScanner();
  }
  const ScanCounts& Counts() {
    scanner->Finish();
    return scanner->counts();
  }
};

TEST_F(BinkdTest, InterleavedSessionsOfThreeIds) {
  ParseLog("\n" + B("06:00:00", 100, "BEGIN, binkd/1.1a-115/Linux -C /etc/binkd.conf") +
           B("06:12:00", 4711, "incoming from 192.0.2.10 (51234)", "16 Dec", "-") +
           B("06:12:00", 4711, "incoming session with node.example.org [192.0.2.10]") +
           B("06:12:00", 4802, "call to 2:240/0@fidonet") +
           B("06:12:00", 4711, "SYS Moorland Box", "16 Dec", "-") +
           B("06:12:00", 4802, "trying hub.example.net [198.51.100.7]...", "16 Dec", " ") +
           B("06:12:01", 4802, "outgoing session with hub.example.net:24554 [198.51.100.7]") +
           B("06:12:01", 4711, "VER binkd/1.1a-115/Linux binkp/1.1", "16 Dec", "-") +
           B("06:12:01", 4802, "SYS Die Regionale Box", "16 Dec", "-") +
           B("06:12:01", 4711, "addr: 2:240/5303@fidonet") +
           B("06:12:01", 4711, "addr: 21:1/303@fsxnet") +
           B("06:12:01", 4802, "addr: 2:240/0@fidonet") +
           B("06:12:02", 4711, "rcvd: 0000ffe1.th0 (2048, 2048.00 CPS, 2:240/5303@fidonet)") +
           B("06:12:02", 4900, "incoming session with 203.0.113.5") +
           B("06:12:02", 4900, "addr: 2:241/7@fidonet") +
           B("06:12:03", 4711, "done (from 2:240/5303@fidonet, OK, S/R: 1/1 (512/2048 bytes))") +
           B("06:12:03", 4711, "session closed, quitting...", "16 Dec", " ") +
           B("06:12:04", 4900, "done (from 2:241/7@fidonet, OK, S/R: 0/0 (0/0 bytes))") +
           B("06:12:05", 4802, "done (to 2:240/0@fidonet, OK, S/R: 3/0 (73420/0 bytes))"));
  EXPECT_EQ(Inbound(),
            (Rows{{"06:12", "Moorland Box", "2:240/5303@fidone", "IP", "512  b", "2.0 Kb"},
                  {"06:12", "", "2:241/7@fidonet", "IP", "---", "---"}}));
  EXPECT_EQ(Outbound(),
            (Rows{{"06:12", "Die Regionale Box", "2:240/0@fidonet", "IP", "71.7 Kb", "---"}}));

  ASSERT_EQ(Taken().size(), 3u);
  const Session& s = Taken()[0];
  EXPECT_EQ(s.direction, Direction::kInbound);
  EXPECT_EQ(s.day.day, 16);
  EXPECT_EQ(s.startTime.view(), "06:12:00");
  EXPECT_EQ(s.endTime.view(), "06:12:03");
  EXPECT_FALSE(s.endsLater);
  EXPECT_EQ(s.address.view(), "2:240/5303@fidonet");  // the first addr: line's
  EXPECT_EQ(s.mailer.view(), "binkd/1.1a-115/Linux binkp/1.1");
  EXPECT_EQ(s.host.view(), "node.example.org");
  EXPECT_EQ(s.filesSent, 1);
  EXPECT_EQ(s.filesReceived, 1);
  EXPECT_EQ(s.end, SessionEnd::kNormal);
  EXPECT_EQ(Taken()[1].host.view(), "203.0.113.5");
  EXPECT_EQ(Taken()[2].host.view(), "hub.example.net:24554");
  EXPECT_EQ(Taken()[2].filesSent, 3);
  EXPECT_EQ(Counts().unended, 0u);
  EXPECT_EQ(Counts().failedCalls, 0u);
}

TEST_F(BinkdTest, IdReusedBeforeTheEndDropsTheSessionAndAfterItStartsAnew) {
  ParseLog(B("08:00:00", 300, "incoming session with a.example.org") +
           B("08:00:01", 300, "SYS Lost Box") +
           // the id's process is gone: a new session under it
           B("09:00:00", 300, "incoming session with b.example.org") +
           B("09:00:01", 300, "SYS Second Box") +
           Done("09:00:05", 300, "from", "2:240/2", "OK", 0, 0) +
           // and once more after that one's end
           B("10:00:00", 300, "outgoing session with c.example.org") +
           Done("10:00:05", 300, "to", "2:240/3", "OK", 100, 0) +
           // a call under the id of a session that never ended
           B("11:00:00", 301, "incoming session with d.example.org") +
           B("11:30:00", 301, "call to 2:240/4@fidonet") +
           Done("11:30:09", 301, "from", "2:240/4", "OK", 0, 0));
  EXPECT_EQ(Inbound(), (Rows{{"09:00", "Second Box", "2:240/2", "IP", "---", "---"}}));
  EXPECT_EQ(Outbound(), (Rows{{"10:00", "", "2:240/3", "IP", "100  b", "---"}}));
  EXPECT_EQ(Counts().unended, 2u);
}

TEST_F(BinkdTest, OlderSessionWithTakesItsDirectionFromDone) {
  ParseLog(B("07:00:00", 11, "session with old.example.org [192.0.2.1]") +
           Done("07:00:09", 11, "to", "2:240/9@fidonet", "OK", 2048, 1024) +
           B("07:30:00", 12, "session with 192.0.2.2") +
           Done("07:30:09", 12, "from", "2:240/8", "OK", 0, 4096) +
           B("07:40:00", 13, "session with 192.0.2.3") +
           Done("07:40:09", 13, "from", "?", "OK", 0, 0) +
           // a direction the start line gave stays, whatever done says
           B("07:50:00", 14, "incoming session with 192.0.2.4") +
           Done("07:50:09", 14, "to", "2:240/4", "OK", 0, 0));
  EXPECT_EQ(Outbound(), (Rows{{"07:00", "", "2:240/9@fidonet", "IP", "2.0 Kb", "1.0 Kb"}}));
  // "?" is no address.
  EXPECT_EQ(Inbound(), (Rows{{"07:30", "", "2:240/8", "IP", "---", "4.0 Kb"},
                             {"07:40", "", "", "IP", "---", "---"},
                             {"07:50", "", "2:240/4", "IP", "---", "---"}}));
}

TEST_F(BinkdTest, AddressFromTheFirstAddrLineElseFromDone) {
  ParseLog(B("07:00:00", 21, "incoming session with x.example.org") +
           B("07:00:01", 21, "addr: 2:2400/5303.12345@fidonet (n/a or busy)") +
           B("07:00:01", 21, "addr: 2:240/1@fidonet") +
           Done("07:00:09", 21, "from", "2:240/7@fidonet", "OK", 0, 0) +
           B("07:10:00", 22, "incoming session with y.example.org") +
           Done("07:10:09", 22, "from", "21:1/303@fsxnet", "OK", 0, 0));
  ASSERT_EQ(Taken().size(), 2u);
  EXPECT_EQ(Taken()[0].address.view(), "2:2400/5303.12345@fidonet");
  EXPECT_EQ(Taken()[1].address.view(), "21:1/303@fsxnet");
  // The record keeps 17 characters; the bulletins show what stands before "@".
  EXPECT_EQ(Inbound()[0].address, "2:2400/5303.12345");
  EXPECT_EQ(Inbound()[1].address, "21:1/303@fsxnet");
}

TEST_F(BinkdTest, FailedSessionsByMainSessionAndSomeBytes) {
  struct Case {
    bool outbound;
    bool mainSession, someBytes;
    long long sent, received;
    bool listed;
  };
  const Case cases[] = {
      {false, true, false, 4096, 0, false},    // dropped
      {false, true, true, 4096, 0, true},      // rescued by what it sent
      {false, true, true, 0, 4096, false},     // inbound: received bytes do not rescue
      {false, false, false, 0, 0, true},       // MAINSESSION NO
      {true, true, true, 0, 4096, true},       // outbound: rescued by what it received
      {true, true, true, 4096, 0, false},      // outbound: sent bytes do not rescue
      {true, false, false, 4096, 4096, true},  // MAINSESSION NO
  };
  for (const Case& c : cases) {
    rules.mainSessionFlag = c.mainSession;
    rules.someBytesFlag = c.someBytes;
    FreshRun();
    ParseLog(
        B("07:00:00", 5,
          std::string(c.outbound ? "outgoing" : "incoming") + " session with h.example.org") +
        Done("07:00:09", 5, c.outbound ? "to" : "from", "2:240/5", "failed", c.sent, c.received));
    const std::string what = std::string(c.outbound ? "out" : "in") +
                             (c.mainSession ? " MAINSESSION" : "") +
                             (c.someBytes ? " SOMEBYTES" : "") + " " + std::to_string(c.sent) +
                             "/" + std::to_string(c.received);
    EXPECT_EQ((c.outbound ? Outbound() : Inbound()).size(), c.listed ? 1u : 0u) << what;
    ASSERT_EQ(Taken().size(), 1u) << what;
    EXPECT_EQ(Taken()[0].end, SessionEnd::kError) << what;
  }
}

TEST_F(BinkdTest, PasswordErrorsAreJudgedByPasswordAlone) {
  const std::string lines[] = {
      "`PWD': incorrect password",
      "unexpected password from the remote on outgoing call: `secret'",
      "unexpected password digest from the remote",
      "called 2:240/5, but remote has no such AKA",
  };
  for (const std::string& line : lines) {
    for (bool password : {true, false}) {
      rules.passwordFlag = password;
      rules.mainSessionFlag = true;  // the "failed" of its done does not count
      rules.someBytesFlag = false;
      FreshRun();
      ParseLog(B("07:00:00", 5, "outgoing session with h.example.org") +
               B("07:00:01", 5, line, "16 Dec", "?") +
               Done("07:00:02", 5, "to", "2:240/5", "failed", 0, 0));
      EXPECT_EQ(Outbound().size(), password ? 0u : 1u) << line << " PASSWORD " << password;
      ASSERT_EQ(Taken().size(), 1u) << line;
      EXPECT_EQ(Taken()[0].end, SessionEnd::kPasswordViolation) << line;
    }
  }
  // Rescued under SOMEBYTES by what an outbound session received.
  rules.passwordFlag = true;
  rules.someBytesFlag = true;
  FreshRun();
  ParseLog(B("07:00:00", 5, "outgoing session with h.example.org") +
           B("07:00:01", 5, "`PWD': incorrect password", "16 Dec", "?") +
           Done("07:00:02", 5, "to", "2:240/5", "OK", 0, 100));
  EXPECT_EQ(Outbound().size(), 1u);
}

TEST_F(BinkdTest, ASessionOfTheDayIsFollowedPastMidnightOnly) {
  ParseLog(B("23:58:00", 40, "incoming session with a.example.org") +
           B("23:59:00", 41, "incoming session with b.example.org") +
           B("23:59:30", 42, "incoming session with c.example.org") +
           B("00:00:10", 40, "SYS Past Midnight", "17 Dec") +
           Done("00:00:20", 40, "from", "2:240/40", "OK", 1024, 0, "17 Dec") +
           // a new start under 41 on the next day: 41 had no end
           B("00:01:00", 41, "incoming session with d.example.org", "17 Dec") +
           Done("00:01:10", 41, "from", "2:240/41", "OK", 0, 0, "17 Dec") +
           // a session of the next day is none of the day's
           B("00:02:00", 43, "incoming session with e.example.org", "17 Dec") +
           Done("00:02:10", 43, "from", "2:240/43", "OK", 0, 0, "17 Dec") +
           // a line of a later day ends the following: 42 had no end
           B("00:00:01", 7, "BEGIN, binkd/1.1a-115/Linux", "18 Dec") +
           Done("00:00:05", 42, "from", "2:240/42", "OK", 0, 0, "18 Dec") +
           Done("00:03:00", 42, "from", "2:240/42", "OK", 0, 0, "17 Dec"));
  EXPECT_EQ(Inbound(), (Rows{{"23:58", "Past Midnight", "2:240/40", "IP", "1.0 Kb", "---"}}));
  ASSERT_EQ(Taken().size(), 1u);
  EXPECT_TRUE(Taken()[0].endsLater);
  EXPECT_EQ(Taken()[0].endTime.view(), "00:00:20");
  EXPECT_EQ(Counts().unended, 2u);
}

TEST_F(BinkdTest, AStartOfTheDayBeforeIsNoSessionOfTheDay) {
  ParseLog(
      B("23:59:00", 50, "incoming session with a.example.org", "15 Dec") +
      B("00:00:10", 50, "SYS Yesterday's Box") +
      Done("00:00:20", 50, "from", "2:240/50", "OK", 1024, 0) +
      B("00:00:30", 51, "call to 2:240/1@fidonet", "15 Dec") +
      B("00:00:40", 51, "connection to 2:240/1@fidonet failed: Connection refused", "16 Dec", "?"));
  EXPECT_EQ(Inbound(), Rows{});
  EXPECT_TRUE(Taken().empty());
  EXPECT_EQ(Counts().unended, 0u);
  EXPECT_EQ(Counts().failedCalls, 0u);
}

TEST_F(BinkdTest, SessionWithoutDoneAndFailedCallsAreCounted) {
  ParseLog(
      B("08:00:00", 60, "incoming session with a.example.org") +
      B("08:00:01", 60, "SYS Killed Box") + B("08:01:00", 61, "call to 2:240/1@fidonet") +
      B("08:01:05", 61, "connection to 2:240/1@fidonet failed: Connection refused", "16 Dec", "?") +
      B("08:02:00", 62, "call to 2:240/2@fidonet") +
      B("08:02:05", 62, "unable to connect: Connection timed out", "16 Dec", "?") +
      // a call that connects is a session, not a failed call
      B("08:03:00", 63, "call to 2:240/3@fidonet") +
      B("08:03:01", 63, "outgoing session with hub.example.net [198.51.100.7]") +
      Done("08:03:09", 63, "to", "2:240/3", "OK", 10, 20) +
      // binkd restarts: an empty line, then BEGIN
      "\n" + B("09:00:00", 70, "BEGIN, binkd/1.1a-115/Linux"));
  EXPECT_EQ(Inbound(), Rows{});
  EXPECT_EQ(Outbound().size(), 1u);
  EXPECT_EQ(Counts().unended, 1u);
  EXPECT_EQ(Counts().failedCalls, 2u);
}

TEST_F(BinkdTest, SessionsGoOnAfterARotation) {
  ParseLog(B("06:24:00", 80, "incoming session with a.example.org") +
           B("06:24:01", 80, "SYS Rotated Box"));
  EXPECT_TRUE(Taken().empty());
  ParseLog(B("06:25:01", 80, "addr: 2:240/80") +
           Done("06:25:02", 80, "from", "2:240/80", "OK", 0, 0));
  EXPECT_EQ(Inbound(), (Rows{{"06:24", "Rotated Box", "2:240/80", "IP", "---", "---"}}));
}

// Rotated at midnight: the new log has none of the day's lines, only the end
// of the day's session; its start tells its kind.
TEST_F(BinkdTest, SessionsGoOnAfterARotationAtMidnight) {
  ParseLog(B("23:59:00", 81, "outgoing session with a.example.org"));
  ParseLog(B("00:00:01", 81, "SYS Next Day", "17 Dec") +
           Done("00:00:02", 81, "to", "2:240/81", "OK", 0, 0, "17 Dec"));
  EXPECT_EQ(Outbound(), (Rows{{"23:59", "Next Day", "2:240/81", "IP", "---", "---"}}));
}

TEST_F(BinkdTest, RemoteTextsAndLongLines) {
  const std::string longName(300, 'N');
  ParseLog(B("07:00:00", 90, "incoming session with a.example.org") +
           B("07:00:01", 90, "SYS  <b>Box</b> \x01\x1b[2J&amp;  ") +
           Done("07:00:09", 90, "from", "2:240/90", "OK", 0, 0) +
           B("07:10:00", 91, "incoming session with b.example.org") +
           B("07:10:01", 91, "SYS " + longName) +
           Done("07:10:09", 91, "from", "2:240/91", "OK", 0, 0));
  ASSERT_EQ(Taken().size(), 2u);
  // Trimmed and otherwise as the remote gave it; the forms make it harmless.
  EXPECT_EQ(Taken()[0].systemName.view(), "<b>Box</b> \x01\x1b[2J&amp;");
  // A line is read as its first 255 characters; the next line is whole.
  const std::size_t kept = 255 - std::string("+ 16 Dec 07:10:01 [91] SYS ").size();
  EXPECT_EQ(Taken()[1].systemName.view(), longName.substr(0, kept));
  EXPECT_EQ(Taken()[1].address.view(), "2:240/91");
}

TEST_F(BinkdTest, TheOldestOpenSessionGivesWayPastTheBound) {
  std::string log;
  const int n = BinkdReader::kMaxOpen + 5;
  for (int i = 0; i < n; ++i) log += B("07:00:00", 1000 + i, "incoming session with h");
  for (int i = 0; i < n; ++i)
    log += Done("08:00:00", 1000 + i, "from", "2:240/" + std::to_string(i), "OK", 0, 0);
  ParseLog(log);
  ASSERT_EQ(Taken().size(), static_cast<std::size_t>(BinkdReader::kMaxOpen));
  EXPECT_EQ(Taken()[0].address.view(), "2:240/5");
  EXPECT_EQ(Counts().unended, 5u);
}

// The kind of a log: found from its lines, or stated.
TEST_F(BinkdTest, KindFoundFromTheLinesOrStated) {
  struct Case {
    const char* line;
    bool binkd;
  };
  const Case cases[] = {
      {"+ 16 Dec 06:12:00 [4711] incoming session with a", true},
      {"+ 03 Jan 06:12:00 [1] outgoing session with a", true},
      {"  16 Dec 06:12:00 [4711] session with a", true},
      {"+ 16 Dec 06:12:00 [4711] call to 2:240/1", true},
      {"+ 16 Dec 06:12:00 [4711] done (from ?, OK, S/R: 0/0 (0/0 bytes))", true},
      {"  16 Dec 06:12:00 [12] BEGIN, binkd/1.1a", true},
      {"- 16 Dec 06:12:00 [4711] SYS a", false},                 // not binkd's own
      {"+ 16 Dec 06:12:00 [01] Incoming call at 14400", false},  // the front-end's tag
      {"+ 16 Dec 06:12:00 [01] Transfer done (2 files)", false},
      {"+ 16 Xyz 06:12:00 [4711] incoming session with a", false},  // no date
      {"+ 16 Dec 06:12:00 [47x1] incoming session with a", false},
      {"+ 16 Dec 06:12:00 [4711]incoming session with a", false},
      {"+ 16 Dec 06:12:00 [] incoming session with a", false},
      {"+ 16 Dec 06:12:00 4711 incoming session with a", false},
      {"+ 16 Dec 06:12 [4711] incoming session with a", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(BinkdReader::Recognises(c.line), c.binkd) << c.line;

  // A binkd log read as the front-end's finds nothing; read as binkd's (stated
  // or found), its session.
  const std::string binkd = B("07:00:00", 5, "incoming session with h") +
                            Done("07:00:09", 5, "from", "2:240/5", "OK", 0, 0);
  const std::string frontEnd = L("08:15:30", "Incoming call at 14400 bps") +
                               L("08:16:05", "End of mail session") +
                               L("08:16:06", "Incoming session for 2:240/5853");
  LogKind binkdKind, frontEndKind, autoKind;
  ASSERT_TRUE(LogKindNamed("binkd", &binkdKind));
  ASSERT_TRUE(LogKindNamed("FrontEnd", &frontEndKind));
  ASSERT_TRUE(LogKindNamed("AUTO", &autoKind));
  EXPECT_EQ(autoKind, kKindFromLines);
  EXPECT_FALSE(LogKindNamed("BINK", &autoKind));
  struct Read {
    const std::string& log;
    LogKind kind;
    std::size_t sessions;
  };
  const Read reads[] = {{binkd, kKindFromLines, 1},  {binkd, binkdKind, 1},
                        {binkd, frontEndKind, 0},    {frontEnd, kKindFromLines, 1},
                        {frontEnd, frontEndKind, 1}, {frontEnd, binkdKind, 0}};
  for (const Read& r : reads) {
    FreshRun();
    ASSERT_TRUE(Open(NewLog(r.log)));
    scanner->ParseLogFile(*file, r.kind);
    EXPECT_EQ(Taken().size(), r.sessions) << r.log << " as " << int(r.kind);
  }
}

// A Ctrl-Z with more after it ends no log; the line it begins is dated in
// no columns 3-8, so binkd's text after it tells no kind.
TEST_F(BinkdTest, NothingAfterACtrlZTellsTheKind) {
  ParseLog(L("08:15:30", "Incoming call at 14400 bps") + L("08:16:05", "End of mail session") +
           L("08:16:06", "Incoming session for 2:240/5853") + "\x1A" +
           B("07:00:00", 5, "incoming session with h"));
  EXPECT_EQ(Inbound().size(), 1u);
}

// Past the look at a log's start, a line of the day still tells its kind.
TEST_F(BinkdTest, KindFoundLaterFromALineOfTheDay) {
  std::string log;
  while (log.size() < 300 * 1024)
    log += B("07:00:00", 5, "SYS chatter of an earlier day", "15 Dec");
  ParseLog(log + B("07:00:00", 5, "incoming session with h") +
           Done("07:00:09", 5, "from", "2:240/5", "OK", 0, 0));
  EXPECT_EQ(Inbound().size(), 1u);
}

}  // namespace
}  // namespace mivok

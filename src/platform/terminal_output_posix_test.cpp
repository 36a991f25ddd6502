// The bytes the real console sends: colours, relative moves, the plain
// report, the character set and how output is handed to the system.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal_output.h"

namespace mivok {
namespace {

// Keeps what would go to the system, counts the writes, and has a clock that
// only moves when the test says so.
class CaptureSink : public OutputSink {
 public:
  std::string written;
  int writes = 0;
  int failWith = 0;  // errno of every write when set
  long long now = 1000;
  std::vector<int> failures;

  CaptureSink() {
    onFailure = [](void* self, int dosError) {
      static_cast<CaptureSink*>(self)->failures.push_back(dosError);
    };
    failureContext = this;
  }
  long long NowMs() override { return now; }

 protected:
  long WriteSome(const char* data, std::size_t n, int* err) override {
    ++writes;
    if (failWith != 0) {
      *err = failWith;
      return -1;
    }
    // Take at most 1000 bytes at a time, as a pipe may.
    std::size_t k = n < 1000 ? n : 1000;
    written.append(data, k);
    return static_cast<long>(k);
  }
};

struct TerminalTest : ::testing::Test {
  CaptureSink sink;
  std::unique_ptr<Console> con = std::make_unique<Console>();
  std::unique_ptr<ConsoleOutput> out;

  void Terminal(int row, bool color = true, bool utf8 = false) {
    ConReset(*con, 80, 25, row, 1, 0x07);
    auto t = std::make_unique<TerminalOutput>(sink, utf8, color, 0x07);
    t->SetStartRow(row);
    out = std::move(t);
    con->out = out.get();
  }
  void Plain(bool utf8 = false) {
    ConReset(*con, 80, 25, 1, 1, 0x07);
    out = std::make_unique<PlainOutput>(sink, utf8);
    con->out = out.get();
  }
  // Everything sent so far.
  const std::string& Sent() {
    ConFlush(*con);
    return sink.written;
  }
  void Write(std::string_view s) { ConWrite(*con, s); }
};

std::string Sgr(const std::string& params) {
  return "\x1b[" + params + "m";
}

TEST_F(TerminalTest, PcColoursMapToAnsi) {
  struct Case {
    bool foreground;
    int color;
    const char* sgr;  // empty: no colour code at all
  } cases[] = {
      {true, 1, "34"},  {true, 4, "31"},    {true, 2, "32"},  {true, 6, "33"},  {true, 0, "30"},
      {true, 8, "90"},  {true, 9, "94"},    {true, 12, "91"}, {true, 14, "93"}, {true, 15, "97"},
      {true, 7, ""},    {true, 20, "5;31"}, {false, 1, "44"}, {false, 4, "41"}, {false, 3, "46"},
      {false, 6, "43"}, {false, 7, "47"},   {false, 0, ""},
  };
  for (const auto& c : cases) {
    sink.written.clear();
    Terminal(5);
    if (c.foreground) {
      ConSetForeground(*con, c.color);
    } else {
      ConSetBackground(*con, c.color);
    }
    Write("x");
    std::string expected = "\r" + (*c.sgr ? Sgr(c.sgr) : std::string()) + "x";
    EXPECT_EQ(Sent(), expected) << (c.foreground ? "fg " : "bg ") << c.color;
  }
}

TEST_F(TerminalTest, StartColoursAreTheTerminalsOwn) {
  Terminal(5);
  ConSetForeground(*con, 14);
  Write("a");
  ConSetBackground(*con, 1);
  Write("b");
  ConSetForeground(*con, 7);
  Write("c");
  ConSetBackground(*con, 0);
  Write("d");
  ConSetForeground(*con, 16 + 7);  // blink on, then off again
  Write("e");
  ConSetForeground(*con, 7);
  Write("f");
  EXPECT_EQ(Sent(), "\r" + Sgr("93") + "a" + Sgr("44") + "b" + Sgr("39") + "c" + Sgr("49") + "d" +
                        Sgr("5") + "e" + Sgr("25") + "f");
  // Back in the start colours: the end needs no reset.
  out->Finish(*con);
  EXPECT_EQ(sink.written.find(Sgr("0")), std::string::npos);
}

TEST_F(TerminalTest, EndInOtherColoursResetsThem) {
  Terminal(5);
  ConSetForeground(*con, 15);
  Write("a");
  ConSetForeground(*con, 7);  // the model is back, the terminal still shows white
  out->Finish(*con);
  EXPECT_EQ(sink.written, "\r" + Sgr("97") + "a" + Sgr("0"));
}

TEST_F(TerminalTest, NoColourMeansNoColourCodes) {
  Terminal(5, /*color=*/false);
  ConSetForeground(*con, 14);
  ConSetBackground(*con, 1);
  Write("a");
  ConSetForeground(*con, 20);
  Write("b");
  ConLineEnd(*con);
  out->Finish(*con);
  EXPECT_EQ(sink.written, "\rab\x1b[1B\r");
}

TEST_F(TerminalTest, CursorMovesAreRelative) {
  Terminal(10);
  Write("hello");
  ConGoTo(*con, 8, 20);
  Write("x");
  ConGoTo(*con, 12, 3);
  Write("y");
  ConGoTo(*con, 12, 1);
  Write("z");
  ConGoTo(*con, 12, 4);
  Write("w");
  // The changed cells go out row by row from the top, each row from the left.
  EXPECT_EQ(Sent(), "\x1b[2A\r\x1b[19Cx\x1b[2B\rhello\x1b[2B\rz\x1b[1Cyw");
  // Nothing but relative moves (A B C D), carriage returns and colours.
  const std::string& w = sink.written;
  for (std::size_t p = w.find("\x1b["); p != std::string::npos; p = w.find("\x1b[", p + 1)) {
    std::size_t e = w.find_first_not_of("0123456789;", p + 2);
    ASSERT_NE(e, std::string::npos);
    EXPECT_NE(std::string("ABCDm").find(w[e]), std::string::npos) << w.substr(p, e - p + 1);
  }
}

TEST_F(TerminalTest, ACellRewrittenBeforeTheHandOverIsSentOnce) {
  Terminal(10);
  // The progress mark: the same cell written over and over while a log is read.
  for (int i = 0; i < 1000; ++i) {
    ConGoTo(*con, 10, 25);
    ConWriteChar(*con, i % 2 ? '<' : '>');
  }
  EXPECT_EQ(Sent(), "\r\x1b[24C<");
}

TEST_F(TerminalTest, MovesThatWriteNothingSendNothing) {
  Terminal(10);
  Write("a");
  std::size_t before = Sent().size();
  ConGoTo(*con, 3, 30);
  ConLineFeed(*con);
  ConLineEnd(*con);
  ConGoTo(*con, 20, 7);
  ConSetForeground(*con, 14);
  ConSetBackground(*con, 2);
  ConWrite(*con, "");
  EXPECT_EQ(Sent().size(), before);
  // The next character goes straight to where the model's cursor is.
  Write("b");
  EXPECT_EQ(Sent().substr(before), "\x1b[10B\x1b[5C" + Sgr("93;42") + "b");
}

TEST_F(TerminalTest, BottomRowScrollsTheTerminal) {
  Terminal(25);
  ConSetBackground(*con, 1);
  Write("a");
  ConLineEnd(*con);
  Write("b");
  // The row that comes in takes the terminal's own background.
  EXPECT_EQ(Sent(), "\r" + Sgr("44") + "a" + Sgr("49") + "\n\r" + Sgr("44") + "b");
}

TEST_F(TerminalTest, WritingPastTheLastColumnContinuesOnTheNextRow) {
  Terminal(5);
  ConGoTo(*con, 5, 79);
  Write("abc");
  EXPECT_EQ(Sent(), "\r\x1b[78Cab\x1b[1B\rc");
}

TEST_F(TerminalTest, FinishLeavesTheCursorWhereTheModelHasIt) {
  Terminal(10);
  Write("ab");
  ConLineEnd(*con);
  ConLineFeed(*con);
  out->Finish(*con);
  EXPECT_EQ(sink.written, "\rab\x1b[2B\r");
}

TEST_F(TerminalTest, OutputIsHandedOverInFewWrites) {
  Terminal(1);
  for (int i = 0; i < 20; ++i) {
    Write("a line of the run");
    ConLineEnd(*con);
  }
  EXPECT_EQ(sink.writes, 0);  // all of it still in the buffer
  out->Finish(*con);
  EXPECT_EQ(sink.writes, 1);
  // Once the clock has moved on, the next character hands everything over.
  Terminal(1);
  sink.written.clear();
  sink.writes = 0;
  Write("x");
  sink.now += 49;
  Write("y");
  EXPECT_EQ(sink.writes, 0);
  sink.now += 1;
  Write("z");
  EXPECT_EQ(sink.writes, 1);
  EXPECT_EQ(sink.written, "\rxyz");
  EXPECT_EQ(sink.buffered(), 0u);
}

TEST_F(TerminalTest, OutputLargerThanTheBufferArrivesWhole) {
  Plain();
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    sink.Add("0123456789012345678901234567890123456789\n");
    expected += "0123456789012345678901234567890123456789\n";
  }
  sink.Flush();
  EXPECT_EQ(sink.written, expected);
  EXPECT_GT(sink.writes, 2);
}

TEST_F(TerminalTest, AFailedWriteIsReportedOnceWithItsDosNumber) {
  struct Case {
    int err, dos;
  } cases[] = {{ENOSPC, 101}, {EPIPE, 101}, {EIO, 101}, {EBADF, 6}};
  for (const auto& c : cases) {
    CaptureSink s;
    s.failWith = c.err;
    s.Add("abc");
    s.Flush();
    s.Add("more");
    s.Flush();
    ASSERT_EQ(s.failures.size(), 1u) << c.err;
    EXPECT_EQ(s.failures[0], c.dos) << c.err;
    EXPECT_TRUE(s.failed());
    EXPECT_EQ(s.writes, 1);
  }
}

// Without UTF-8 the plain report spells a character out in ASCII; on a
// terminal each cell keeps its one column, so only the stand-in's first
// letter is shown there.
TEST_F(TerminalTest, CodePage437AsUtf8OrAsAscii) {
  struct Case {
    bool utf8;
    std::string in, terminal, plain;
  } cases[] = {
      {true, "\x84", "\xC3\xA4", "\xC3\xA4"},                      // ä
      {true, "\x94\xE1", "\xC3\xB6\xC3\x9F", "\xC3\xB6\xC3\x9F"},  // öß
      {true, "\x01", "\xE2\x98\xBA", "\xE2\x98\xBA"},              // the smiling face
      {true, "ab", "ab", "ab"},
      {false, "ab", "ab", "ab"},
      {false,
       "Pr\x81"
       "fung",
       "Prufung", "Pruefung"},
      {false, "\x94\xE1x", "osx", "oessx"},
      {false, "\xDA\xC4\xBF", "+-+", "+-+"},  // a frame's top
      {false, "\x01", "o", "o"},
  };
  for (const auto& c : cases) {
    sink.written.clear();
    Terminal(3, true, c.utf8);
    Write(c.in);
    EXPECT_EQ(Sent(), "\r" + c.terminal) << c.in;
    sink.written.clear();
    Plain(c.utf8);
    Write(c.in);
    out->Finish(*con);
    EXPECT_EQ(sink.written, c.plain + "\n") << c.in;
  }
}

TEST_F(TerminalTest, PlainReportPrintsTheWrittenRows) {
  Plain();
  ConGoTo(*con, 3, 1);
  Write("abc   ");
  ConGoTo(*con, 5, 5);
  Write("x");
  ConGoTo(*con, 9, 1);  // the cursor below the last written row adds nothing
  EXPECT_EQ(Sent(), "");
  out->Finish(*con);
  EXPECT_EQ(sink.written, "abc\n\n    x\n");
}

TEST_F(TerminalTest, PlainReportKeepsRowsThatScrollAway) {
  Plain();
  Write("first");
  ConGoTo(*con, 25, 1);
  Write("last");
  ConLineEnd(*con);
  out->Finish(*con);
  EXPECT_EQ(sink.written, "first\n" + std::string(23, '\n') + "last\n");
}

TEST_F(TerminalTest, PlainReportPrintsAScrolledRowOnlyOnce) {
  Plain();
  Write("one");
  ConGoTo(*con, 25, 1);
  ConLineEnd(*con);
  out->Finish(*con);
  EXPECT_EQ(sink.written, "one\n");
}

TEST(ChooseOutputTest, TerminalColourAndCharacterSet) {
  struct Case {
    bool tty;
    const char *term, *noColor, *lcAll, *lcCtype, *lang;
    bool terminal, color, utf8;
  } cases[] = {
      {true, "xterm", nullptr, nullptr, nullptr, "de_DE.UTF-8", true, true, true},
      {true, "xterm", "", nullptr, nullptr, nullptr, true, true, false},
      {true, "xterm", "1", nullptr, nullptr, nullptr, true, false, false},
      {true, "dumb", nullptr, nullptr, nullptr, nullptr, false, false, false},
      {true, nullptr, nullptr, nullptr, nullptr, nullptr, false, false, false},
      {true, "", nullptr, nullptr, nullptr, nullptr, false, false, false},
      {false, "xterm", nullptr, nullptr, nullptr, "C.UTF-8", false, false, true},
      // The first locale variable that is set decides.
      {true, "xterm", nullptr, "C", "de_DE.utf8", "de_DE.UTF-8", true, true, false},
      {true, "xterm", nullptr, "", "de_DE.utf8", "C", true, true, true},
      {true, "xterm", nullptr, nullptr, nullptr, "de_DE@euro", true, true, false},
  };
  int i = 0;
  for (const auto& c : cases) {
    OutputChoice o = ChooseOutput(c.tty, c.term, c.noColor, c.lcAll, c.lcCtype, c.lang);
    EXPECT_EQ(o.terminal, c.terminal) << i;
    EXPECT_EQ(o.color, c.color) << i;
    EXPECT_EQ(o.utf8, c.utf8) << i;
    ++i;
  }
}

}  // namespace
}  // namespace mivok

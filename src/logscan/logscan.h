// Finding the day's mail sessions in the logs.
//
// OpenLogShared opens one log for reading while the program that writes it
// may hold it open.  A LogScanner reads the run's logs one after the other,
// line by line, shows the progress mark and hands each line to the reader of
// the log's kind; the readers (one per kind of log, each a LogReader) follow
// the sessions through the lines and hand each finished one on to the run's
// SessionSink (session.h).  The conversions turn log times, speeds and byte
// totals into the short texts of a session record.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "logscan/session.h"
#include "text/text.h"

namespace mivok {

class Platform;
struct Console;
struct ErrorStop;
struct TextFile;

// What decides which sessions are read (the day) and listed (the rules).
struct ScanRules : ListingRules {
  Text<6> todayStamp;    // columns 3-8 of the day's lines
  Text<6> nextDayStamp;  // those of the day after: sessions may end then
  Date day;              // the day reported on, for the sessions' values
};

// What the readers could not hand on, for the notices after the run.
struct ScanCounts {
  std::uint32_t unended = 0;      // sessions of the day with no end in the logs
  std::uint32_t failedCalls = 0;  // calls of the day that never connected
};

// A reader of one kind of log.  It lives for the whole run, so that what a
// log leaves unfinished can go on in the next one.
class LogReader {
 public:
  virtual ~LogReader() = default;
  // A log of this kind begins.
  virtual void BeginLog() = 0;
  // One line of it, in order; ofTheDay: columns 3-8 hold the day's stamp.
  virtual void ReadLine(std::string_view line, bool ofTheDay) = 0;
  // Whether the lines of other days must be handed in as well (else they
  // are passed over unseen).
  virtual bool WantsEveryLine() const { return false; }
  // All logs are read: what is still open stays unended.
  virtual void EndRun() {}
};

// The kinds of log, each read by a reader of its own: a number that the
// scanner understands and everyone else only passes on.
using LogKind = std::uint8_t;
// Found from the log's own lines: the first kind that recognises a line at
// the log's start (or later, in a line of the day) is the log's; a log none
// recognises is the front-end's.
constexpr LogKind kKindFromLines = 0xFF;
constexpr int kMaxLogKinds = 8;
// The kind a word of MIVOK.CFG names, in any letter case: "FRONTEND",
// "BINKD", or "AUTO" for kKindFromLines.  False for any other word.
bool LogKindNamed(std::string_view word, LogKind* kind);

// Reads the logs of a run.  The readers live as long as the scanner.
class LogScanner {
 public:
  // Progress marks go to column 25 of progressRow on con; finished sessions
  // to sink; a failed read or close stops the run through stop.
  LogScanner(Console& con, const ErrorStop& stop, SessionSink& sink, const ScanRules& rules,
             int progressRow);
  ~LogScanner();
  LogScanner(const LogScanner&) = delete;
  LogScanner& operator=(const LogScanner&) = delete;

  // Reads the open log to its end with the reader of its kind, hands on the
  // day's sessions, closes it.
  void ParseLogFile(TextFile& file, LogKind kind = kKindFromLines);
  // After the last log: the readers count what stayed open.
  void Finish();
  const ScanCounts& counts() const { return counts_; }

 private:
  void ProgressMark(std::int32_t& counter);
  LogReader& Reader(LogKind kind);

  Console& con_;
  const ErrorStop& stop_;
  SessionSink& sink_;
  ScanRules rules_;
  int progressRow_;
  ScanCounts counts_;
  // One reader per kind, made when a log of the kind first comes.
  std::unique_ptr<LogReader> readers_[kMaxLogKinds];
};

// Opens the log at path (cut to pathMax characters) on file, for reading only
// and without asking for exclusive use.  True when the file is open; else,
// when error is given, the DOS error number of the failed open in *error.
bool OpenLogShared(Platform& sys, TextFile& file, std::string_view path, std::size_t pathMax,
                   int* error = nullptr);

// The amount of a front-end SEND or RECV line (0 when it cannot be read).
std::int32_t TransferAmount(std::string_view line);

Str ShortTime(std::string_view t);
Str FormatSpeed(std::string_view t);
Str FormatBytes(double total);

}  // namespace mivok

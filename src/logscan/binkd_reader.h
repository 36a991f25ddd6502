// The reader of binkd's log: one text log for all sessions of the daemon.
//
// A line is "M DD Mon HH:MM:SS [ID] text": the date in columns 3-8 as in the
// front-end's logs, then the time and the id of the process that wrote it.
// Many sessions run at once, so their lines interleave; every line of a
// session carries the session's id.  A session begins with "incoming session
// with", "outgoing session with" or (older binkd) "session with"; its "SYS",
// "VER" and "addr:" lines tell who the remote is, a password error line marks
// a violation, and its "done (to|from ADDR, STATUS, S/R: FS/FR (BS/BR
// bytes))" line ends it and hands it on.  A "call to" that never connects
// ends with "connection to ... failed" or "unable to connect": a failed call,
// no session.
//
// Sessions are followed by id, at most kMaxOpen at once (the oldest goes when
// a new one finds no room); the open ones carry over from one log to the
// next, as binkd's log is rotated while sessions run.  A session that began
// on the day is followed past midnight through the next day's lines; a line
// of any other day ends the following, and what is still open has no end in
// the logs.  Sessions of the day that never reach their "done" are counted,
// as are the day's failed calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "logscan/logscan.h"
#include "logscan/session.h"

namespace mivok {

class BinkdReader : public LogReader {
 public:
  static constexpr int kMaxOpen = 1024;

  BinkdReader(SessionSink& sink, const ScanRules& rules, ScanCounts& counts);
  ~BinkdReader() override;

  void BeginLog() override {}
  void ReadLine(std::string_view line, bool ofTheDay) override;
  bool WantsEveryLine() const override { return openSessions_ > 0; }
  void EndRun() override;

  // A line in binkd's form whose text is one only binkd writes.
  static bool Recognises(std::string_view line);

 private:
  struct Entry;
  Entry* Find(std::uint64_t id);
  Entry& Add(std::uint64_t id);
  void Remove(Entry& e);
  // Gives up what runs under id: a session of it had no end in the logs.
  void DropId(std::uint64_t id);
  void DropAll();
  void StartSession(std::uint64_t id, std::string_view time, std::string_view text,
                    std::string_view host);
  void Done(Entry& e, std::string_view time, std::string_view text, bool later);

  SessionSink& sink_;
  ScanRules rules_;
  ScanCounts& counts_;
  std::unique_ptr<Entry[]> entries_;  // kMaxOpen slots
  // The ids in use, packed, with their slots: a line's id is looked up here.
  std::uint64_t ids_[kMaxOpen] = {};
  std::uint16_t slots_[kMaxOpen] = {};
  int used_ = 0;
  std::uint16_t free_[kMaxOpen] = {};  // slots not in use
  int freeCount_ = 0;
  int openSessions_ = 0;  // sessions of the day in the slots (the rest are calls)
  std::uint64_t age_ = 0;
};

}  // namespace mivok

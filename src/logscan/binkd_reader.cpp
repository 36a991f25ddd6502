// Following binkd's sessions by their ids through the day's lines.
#include "logscan/binkd_reader.h"

#include <cstring>

#include "text/helpers.h"

namespace mivok {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Columns 3-8 hold a date as binkd writes it: "07 Dec".
bool IsDated(std::string_view line) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (line.size() < 8 || !IsDigit(line[2]) || !IsDigit(line[3]) || line[4] != ' ') return false;
  const std::string_view month = line.substr(5, 3);
  for (std::size_t i = 0; i < kMonths.size(); i += 3)
    if (kMonths.substr(i, 3) == month) return true;
  return false;
}

// A line taken apart: "M DD Mon HH:MM:SS [ID] text".
struct Parts {
  std::uint64_t id = 0;
  std::string_view time;
  std::string_view text;
};

bool Split(std::string_view line, Parts* p) {
  if (line.size() < 21 || line[8] != ' ' || line[11] != ':' || line[14] != ':' || line[17] != ' ' ||
      line[18] != '[')
    return false;
  std::size_t i = 19;
  std::uint64_t id = 0;
  // Ids of up to 18 digits: more would not be a process's.
  while (i < line.size() && IsDigit(line[i]) && i < 19 + 18) id = id * 10 + (line[i++] - '0');
  if (i == 19 || i >= line.size() || line[i] != ']') return false;
  ++i;
  if (i < line.size() && line[i] != ' ') return false;
  p->id = id;
  p->time = line.substr(9, 8);
  p->text = i < line.size() ? line.substr(i + 1) : std::string_view();
  return true;
}

constexpr std::string_view kIncoming = "incoming session with ";
constexpr std::string_view kOutgoing = "outgoing session with ";
constexpr std::string_view kSessionWith = "session with ";
constexpr std::string_view kCallTo = "call to ";
constexpr std::string_view kDone = "done (";

// A password or address violation: the remote's password was wrong or not
// expected, or it lacks the address we called.
bool IsViolation(std::string_view text) {
  return Contains(text, "incorrect password") || StartsWith(text, "unexpected password") ||
         Contains(text, "but remote has no such AKA");
}

bool IsFailedCall(std::string_view text) {
  return (StartsWith(text, "connection to ") && Contains(text, " failed")) ||
         StartsWith(text, "unable to connect");
}

// An address as binkd writes it: up to the first blank (a remark may follow);
// "?" is none.
Str AddressOf(std::string_view s) {
  const Str t = Trimmed(s);
  std::string_view a = t.view().substr(0, t.view().find(' '));
  if (a == "?") return Str();
  return Str(a);
}

// A whole number of digits at s[*pos], read on; 0 when there are none.
// Stays exact far beyond any session's byte count.
std::uint64_t Number(std::string_view s, std::size_t* pos) {
  std::uint64_t n = 0;
  while (*pos < s.size() && IsDigit(s[*pos])) {
    if (n < (std::uint64_t{1} << 53)) n = n * 10 + static_cast<std::uint64_t>(s[*pos] - '0');
    ++*pos;
  }
  return n;
}

// "A/B" at s[*pos]: both numbers, 0 for what is missing.
void Pair(std::string_view s, std::size_t* pos, std::uint64_t* a, std::uint64_t* b) {
  *a = Number(s, pos);
  *b = 0;
  if (*pos < s.size() && s[*pos] == '/') {
    ++*pos;
    *b = Number(s, pos);
  }
}

std::int32_t Files(std::uint64_t n) {
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(n);
}

}  // namespace

struct BinkdReader::Entry {
  std::uint64_t age = 0;   // when it was added: the oldest goes first
  std::uint16_t slot = 0;  // its own place in entries_
  bool isSession = false;  // else a call not yet connected
  bool directionKnown = false;
  bool addressSeen = false;  // an "addr:" line gave the address
  bool violation = false;    // a password or address violation
  Session session;
};

BinkdReader::BinkdReader(SessionSink& sink, const ScanRules& rules, ScanCounts& counts)
    : sink_(sink), rules_(rules), counts_(counts), entries_(new Entry[kMaxOpen]) {
  for (int i = 0; i < kMaxOpen; ++i) {
    entries_[i].slot = static_cast<std::uint16_t>(i);
    free_[i] = static_cast<std::uint16_t>(kMaxOpen - 1 - i);
  }
  freeCount_ = kMaxOpen;
}

BinkdReader::~BinkdReader() = default;

bool BinkdReader::Recognises(std::string_view line) {
  Parts p;
  if (!IsDated(line) || !Split(line, &p)) return false;
  for (std::string_view t : {kIncoming, kOutgoing, kSessionWith, kCallTo, kDone})
    if (StartsWith(p.text, t)) return true;
  return StartsWith(p.text, "BEGIN, binkd");
}

BinkdReader::Entry* BinkdReader::Find(std::uint64_t id) {
  for (int i = 0; i < used_; ++i)
    if (ids_[i] == id) return &entries_[slots_[i]];
  return nullptr;
}

BinkdReader::Entry& BinkdReader::Add(std::uint64_t id) {
  if (freeCount_ == 0) {
    // No room: the oldest goes, a session of it without its end.
    Entry* oldest = &entries_[slots_[0]];
    for (int i = 1; i < used_; ++i)
      if (entries_[slots_[i]].age < oldest->age) oldest = &entries_[slots_[i]];
    if (oldest->isSession) ++counts_.unended;
    Remove(*oldest);
  }
  Entry& e = entries_[free_[--freeCount_]];
  ids_[used_] = id;
  slots_[used_] = e.slot;
  ++used_;
  e.age = ++age_;
  e.isSession = false;
  return e;
}

void BinkdReader::Remove(Entry& e) {
  for (int i = 0; i < used_; ++i) {
    if (slots_[i] != e.slot) continue;
    --used_;
    ids_[i] = ids_[used_];
    slots_[i] = slots_[used_];
    break;
  }
  if (e.isSession) --openSessions_;
  e.isSession = false;
  free_[freeCount_++] = e.slot;
}

void BinkdReader::DropId(std::uint64_t id) {
  Entry* old = Find(id);
  if (old == nullptr) return;
  if (old->isSession) ++counts_.unended;
  Remove(*old);
}

void BinkdReader::DropAll() {
  while (used_ > 0) {
    Entry& e = entries_[slots_[used_ - 1]];
    if (e.isSession) ++counts_.unended;
    Remove(e);
  }
}

void BinkdReader::EndRun() {
  DropAll();
}

void BinkdReader::StartSession(std::uint64_t id, std::string_view time, std::string_view text,
                               std::string_view host) {
  // The id's last session never reached its end (its process is gone).
  DropId(id);
  Entry& e = Add(id);
  e.isSession = true;
  ++openSessions_;
  e.directionKnown = !StartsWith(text, kSessionWith);
  e.addressSeen = false;
  e.violation = false;
  Session& s = e.session;
  s = Session{};
  s.direction = StartsWith(text, kOutgoing) ? Direction::kOutbound : Direction::kInbound;
  s.day = rules_.day;
  s.startTime = time;
  s.speed = "IP";
  // "node.example.org [192.0.2.10]": the name as the remote was reached.
  s.host = Trimmed(host.substr(0, host.find(" [")));
}

void BinkdReader::Done(Entry& e, std::string_view time, std::string_view text, bool later) {
  Session& s = e.session;
  std::string_view r = text.substr(kDone.size());
  Direction d = s.direction;
  if (StartsWith(r, "to ")) {
    d = Direction::kOutbound;
    r.remove_prefix(3);
  } else if (StartsWith(r, "from ")) {
    d = Direction::kInbound;
    r.remove_prefix(5);
  }
  if (!e.directionKnown) s.direction = d;
  std::size_t comma = r.find(',');
  if (!e.addressSeen) s.address = AddressOf(r.substr(0, comma));
  r = comma == std::string_view::npos ? std::string_view() : r.substr(comma + 1);
  comma = r.find(',');
  const bool failed = Trimmed(r.substr(0, comma)) == "failed";
  if (std::size_t p = r.find("S/R: "); p != std::string_view::npos) {
    p += 5;
    std::uint64_t a = 0, b = 0;
    Pair(r, &p, &a, &b);
    s.filesSent = Files(a);
    s.filesReceived = Files(b);
    if (r.substr(p, 2) == " (") {
      p += 2;
      Pair(r, &p, &a, &b);
      s.sent = static_cast<double>(a);
      s.received = static_cast<double>(b);
    }
  }
  s.end = e.violation ? SessionEnd::kPasswordViolation
          : failed    ? SessionEnd::kError
                      : SessionEnd::kNormal;
  s.endTime = time;
  s.endsLater = later;
  sink_.Take(s);
  Remove(e);
}

void BinkdReader::ReadLine(std::string_view line, bool ofTheDay) {
  bool later = false;
  if (!ofTheDay) {
    // Another day's lines matter only while sessions of the day are open:
    // those of the next day may end them; any other day ends the following.
    if (openSessions_ == 0) return;
    const std::string_view next = rules_.nextDayStamp.view();
    if (next.size() == 6 && line.size() >= 8 && line.substr(2, 6) == next) {
      later = true;
    } else {
      if (IsDated(line)) DropAll();
      return;
    }
  }
  Parts p;
  if (!Split(line, &p)) return;
  const std::string_view text = p.text;

  std::string_view host;
  bool start = true;
  if (StartsWith(text, kIncoming)) {
    host = text.substr(kIncoming.size());
  } else if (StartsWith(text, kOutgoing)) {
    host = text.substr(kOutgoing.size());
  } else if (StartsWith(text, kSessionWith)) {
    host = text.substr(kSessionWith.size());
  } else {
    start = false;
  }
  if (start || StartsWith(text, kCallTo)) {
    if (later) {
      // A new beginning under the id after midnight: the session of the day
      // under it had no end.
      DropId(p.id);
      return;
    }
    if (start) {
      StartSession(p.id, p.time, text, host);
    } else {
      DropId(p.id);
      Add(p.id);  // a call, a session once connected
    }
    return;
  }

  Entry* e = Find(p.id);
  if (e == nullptr) return;
  if (!e->isSession) {
    if (IsFailedCall(text)) {
      ++counts_.failedCalls;
      Remove(*e);
    }
    return;
  }
  Session& s = e->session;
  if (StartsWith(text, "SYS ")) {
    s.systemName = Trimmed(text.substr(4));
  } else if (StartsWith(text, "VER ")) {
    s.mailer = Trimmed(text.substr(4));
  } else if (StartsWith(text, "addr: ")) {
    if (!e->addressSeen) {
      s.address = AddressOf(text.substr(6));
      e->addressSeen = true;
    }
  } else if (StartsWith(text, kDone)) {
    Done(*e, p.time, text, later);
  } else if (IsViolation(text)) {
    e->violation = true;
  }
}

}  // namespace mivok

// Writes large front-end log sets for the benchmark, the same bytes for the
// same arguments and day.
//
//   mivok_make_logs logs DIR COUNT MEGABYTES   COUNT logs FD1.LOG.. of about
//                                              MEGABYTES each
//   mivok_make_logs longline DIR MEGABYTES     FD1.LOG: one line of today
//                                              without a line end
//   mivok_make_logs binkd DIR COUNT MEGABYTES  COUNT binkd logs BK1.LOG.. of
//                                              about MEGABYTES each
//
// A log runs in order of time: about 300 earlier days of mail traffic (never
// a day with today's stamp, so only today's lines count), then today's lines,
// about one line in a thousand, with whole inbound and outbound sessions (at
// most 120 of each direction per log, so five logs stay within the 600 that a
// table holds).  Some lines are longer than 255 characters, a few several KB.
// The line layout: columns 1-2 a flag and a blank, 3-8 the date ("16 Dec"),
// 10-17 the time, 18-23 " MAIL ", the message from column 24; CR LF ends a
// line.  What was written is reported on standard output as key=value pairs.
//
// A binkd set runs the same way (earlier days, then one line in a thousand of
// today's), in binkd's layout ("+ 16 Dec 08:15:30 [4711] text", LF-ended):
// sessions of two ids interleaved, with their SYS, VER, addr: and transfer
// lines and a done line with the bytes, calls that fail, and the daemon's
// chatter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// splitmix64: small, fast and the same everywhere.
struct Rng {
  std::uint64_t s;
  std::uint64_t Next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
};

// "DD Mon" of the local day `back` days before today.
std::string Stamp(int back) {
  std::time_t t = std::time(nullptr) - static_cast<std::time_t>(back) * 86400;
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char b[16];
  std::snprintf(b, sizeof b, "%02d %s", tm.tm_mday, kMonths[tm.tm_mon]);
  return b;
}

struct Writer {
  std::FILE* f = nullptr;
  std::string stamp;  // date of the lines being written
  int seconds = 0;    // time of day of the next line
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;

  void Line(const std::string& message) {
    int s = seconds % 86400;
    char head[32];
    int n = std::snprintf(head, sizeof head, "+ %s %02d:%02d:%02d MAIL ", stamp.c_str(), s / 3600,
                          s / 60 % 60, s % 60);
    std::fwrite(head, 1, static_cast<std::size_t>(n), f);
    std::fwrite(message.data(), 1, message.size(), f);
    std::fwrite("\r\n", 1, 2, f);
    bytes += static_cast<std::uint64_t>(n) + message.size() + 2;
    ++lines;
  }
};

const char* const kNames[] = {"Nordlicht Mailbox", "Hafenkneipe BBS",    "Kellerkiste",
                              "Schwarzwald Point", "Elbufer BBS",        "Alster Info",
                              "Bergfried BBS",     "Moorland Box",       "Spreewald Mailbox",
                              "Heidekraut BBS",    "Turmfalke",          "Weinberg BBS",
                              "Leuchtturm Point",  "Marktplatz Mailbox", "Zugspitze Online"};
const int kSpeeds[] = {2400, 9600, 14400, 16800, 19200, 28800, 33600};

std::string Address(Rng& r) {
  char b[48];
  std::snprintf(b, sizeof b, "2:%u/%u%s", 240 + r.Below(10), r.Below(6000),
                r.Below(4) == 0 ? "@fidonet" : "");
  return b;
}

std::string Transfer(Rng& r, const char* dir) {
  char b[64];
  std::snprintf(b, sizeof b, " %s %08X.PKT (%u bytes)", dir, static_cast<unsigned>(r.Next()),
                r.Below(2000000));
  return b;
}

// One session of either direction; returns 1 when it is one the bulletin lists.
int Session(Writer& w, Rng& r, bool inbound) {
  std::string name = kNames[r.Below(sizeof kNames / sizeof *kNames)];
  std::string addr = Address(r);
  int speed = kSpeeds[r.Below(sizeof kSpeeds / sizeof *kSpeeds)];
  if (!inbound) w.Line("Dialing " + addr);
  w.seconds += 1 + static_cast<int>(r.Below(20));
  w.Line((inbound ? "Incoming call at " : "Connected at ") + std::to_string(speed) + " bps");
  w.Line("Name: " + name);
  w.Line("Address: " + addr);
  unsigned transfers = r.Below(4);
  for (unsigned i = 0; i < transfers; ++i) {
    w.seconds += static_cast<int>(r.Below(30));
    w.Line(Transfer(r, r.Below(2) ? "SEND" : "RECV"));
  }
  unsigned how = r.Below(20);
  bool listed = true;
  if (how == 0) {
    w.Line("Session: Carrier lost");
    w.Line("End of mail session");
  } else if (how == 1) {
    w.Line("Password security violation");
    listed = false;  // may still be listed for its bytes; counted as not
  } else if (how == 2 && !inbound) {
    w.Line("*Batch Aborted by operator");
    w.Line("End of mail session");
  } else {
    w.Line("End of mail session");
  }
  w.Line(inbound ? "Incoming session for " + name : "Connection for " + addr + " complete");
  return listed ? 1 : 0;
}

// A line of the front-end's chatter; now and then a long one.
void Chatter(Writer& w, Rng& r) {
  unsigned k = r.Below(100000);
  if (k == 0) {
    // Several KB: a modem's dump or a runaway message.
    std::string m = "Modem: ";
    m.append(2048 + r.Below(6144), static_cast<char>('A' + r.Below(26)));
    w.Line(m);
  } else if (k < 50) {
    std::string m = "Nodelist: ";
    m.append(250 + r.Below(750), static_cast<char>('a' + r.Below(26)));
    w.Line(m);
  } else {
    static const char* const kChatter[] = {"Begin, front-end waiting for calls",
                                           "RING",
                                           "ATZ",
                                           "OK",
                                           "NO CARRIER",
                                           "Scanning the outbound area",
                                           "Nothing to send to 2:240/0",
                                           "Event 3 started, ends at 06:00"};
    w.Line(kChatter[r.Below(sizeof kChatter / sizeof *kChatter)]);
  }
}

int WriteLogs(const char* dir, int count, double megabytes) {
  const std::uint64_t target = static_cast<std::uint64_t>(megabytes * 1024 * 1024);
  const std::string today = Stamp(0);
  const int days = 300;
  std::uint64_t total = 0, totalLines = 0, todayLines = 0;
  int inListed = 0, outListed = 0;
  for (int n = 1; n <= count; ++n) {
    std::string path = std::string(dir) + "/FD" + std::to_string(n) + ".LOG";
    Writer w;
    w.f = std::fopen(path.c_str(), "wb");
    if (!w.f) {
      std::perror(path.c_str());
      return 1;
    }
    static char buf[1 << 20];
    std::setvbuf(w.f, buf, _IOFBF, sizeof buf);
    Rng r{0x6D69766FULL * 1000 + static_cast<std::uint64_t>(n)};
    // Today's share: one line in a thousand, about 50 bytes a line.
    const std::uint64_t todayBytes = target / 1000;
    const std::uint64_t history = target - todayBytes;
    for (int d = days; d >= 1; --d) {
      w.stamp = Stamp(d);
      if (w.stamp == today) continue;  // a year back: would count as today
      w.seconds = 0;
      std::uint64_t dayEnd = history / days * static_cast<std::uint64_t>(days - d + 1);
      while (w.bytes < dayEnd) {
        w.seconds += static_cast<int>(r.Below(9));
        if (r.Below(6) == 0) {
          Session(w, r, r.Below(2) == 0);
        } else {
          Chatter(w, r);
        }
      }
    }
    std::uint64_t before = w.lines;
    w.stamp = today;
    w.seconds = 0;
    // Sessions spread over the day, at most 120 a direction per log.
    int sessions = static_cast<int>(todayBytes / 50 / 12);
    if (sessions > 120) sessions = 120;
    int gap = sessions > 0 ? 80000 / sessions : 0;
    for (int i = 0; i < sessions; ++i) {
      w.seconds = gap * i;
      inListed += Session(w, r, true);
      w.seconds += gap / 3;
      outListed += Session(w, r, false);
    }
    while (w.bytes < target) {
      w.seconds = 80000 + static_cast<int>(r.Below(6000));
      Chatter(w, r);
    }
    todayLines += w.lines - before;
    total += w.bytes;
    totalLines += w.lines;
    if (std::fclose(w.f) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  std::printf("logs=%d\nbytes=%llu\nlines=%llu\ntoday=%s\ntodayLines=%llu\n", count,
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(totalLines),
              today.c_str(), static_cast<unsigned long long>(todayLines));
  std::printf("inboundListed=%d\noutboundListed=%d\n", inListed, outListed);
  return 0;
}

// binkd's lines: the weight, the date, the time, the process id, the text.
struct BinkdWriter {
  std::FILE* f = nullptr;
  std::string stamp;
  int seconds = 0;
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;

  void Line(char mark, unsigned id, const std::string& text) {
    int s = seconds % 86400;
    char head[48];
    int n = std::snprintf(head, sizeof head, "%c %s %02d:%02d:%02d [%u] ", mark, stamp.c_str(),
                          s / 3600, s / 60 % 60, s % 60, id);
    std::fwrite(head, 1, static_cast<std::size_t>(n), f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fwrite("\n", 1, 1, f);
    bytes += static_cast<std::uint64_t>(n) + text.size() + 1;
    ++lines;
  }
};

struct BinkdLine {
  char mark;
  std::string text;
};

// One session's lines, in order; returns whether the bulletin lists it.
bool BinkdSession(Rng& r, bool inbound, std::vector<BinkdLine>& out) {
  const std::string name = kNames[r.Below(sizeof kNames / sizeof *kNames)];
  char addr[48], host[64];
  std::snprintf(addr, sizeof addr, "2:%u/%u@fidonet", 240 + r.Below(10), r.Below(6000));
  std::snprintf(host, sizeof host, "node%u.example.org [192.0.2.%u]", r.Below(900), r.Below(250));
  if (inbound) {
    out.push_back({'-', "incoming from 192.0.2.17 (51234)"});
    out.push_back({'+', std::string("incoming session with ") + host});
  } else {
    out.push_back({'+', std::string("call to ") + addr});
    out.push_back({' ', "trying hub.example.net [198.51.100.7]..."});
    out.push_back({' ', "connected"});
    out.push_back({'+', "outgoing session with hub.example.net:24554 [198.51.100.7]"});
  }
  out.push_back({'-', "SYS " + name});
  out.push_back({'-', "ZYZ Erika Muster"});
  out.push_back({'-', "LOC Kiel, Germany"});
  out.push_back({'-', "NDL 115200,TCP,BINKP"});
  out.push_back({'-', "VER binkd/1.1a-115/Linux binkp/1.1"});
  out.push_back({'+', std::string("addr: ") + addr});
  out.push_back({'+', "pwd protected session (MD5)"});
  unsigned sent = 0, received = 0, files = r.Below(4);
  for (unsigned i = 0; i < files; ++i) {
    unsigned size = r.Below(2000000);
    char b[128];
    if (r.Below(2)) {
      std::snprintf(b, sizeof b, "rcvd: %08x.th0 (%u, %u.00 CPS, %s)",
                    static_cast<unsigned>(r.Next()), size, size / 3 + 1, addr);
      received += size;
    } else {
      std::snprintf(b, sizeof b, "sent: /var/spool/ftn/outb/%08x.pkt (%u, %u.00 CPS, %s)",
                    static_cast<unsigned>(r.Next()), size, size / 3 + 1, addr);
      sent += size;
    }
    out.push_back({'+', b});
  }
  char done[160];
  std::snprintf(done, sizeof done, "done (%s %s, OK, S/R: %u/%u (%u/%u bytes))",
                inbound ? "from" : "to", addr, files, files, sent, received);
  out.push_back({'+', done});
  out.push_back({' ', "session closed, quitting..."});
  return true;
}

// Two sessions at once, their lines interleaved; a failed call now and then.
// Returns the sessions the bulletins list, inbound and outbound.
void BinkdPair(BinkdWriter& w, Rng& r, int* in, int* out) {
  std::vector<BinkdLine> a, b;
  const unsigned idA = 1000 + r.Below(60000), idB = idA + 1 + r.Below(50);
  if (BinkdSession(r, true, a)) ++*in;
  if (BinkdSession(r, false, b)) ++*out;
  for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
    w.seconds += static_cast<int>(r.Below(2));
    if (i < a.size()) w.Line(a[i].mark, idA, a[i].text);
    if (i < b.size()) w.Line(b[i].mark, idB, b[i].text);
  }
  if (r.Below(5) == 0) {
    const unsigned id = idB + 100;
    w.Line('+', id, "call to 2:240/1@fidonet");
    w.Line(' ', id, "trying hub.example.net [198.51.100.7]...");
    w.Line('?', id, "connection to 2:240/1@fidonet failed: Connection refused");
  }
}

void BinkdChatter(BinkdWriter& w, Rng& r) {
  static const char* const kChatter[] = {"the queue is empty (/var/spool/ftn/outb)",
                                         "rescan of the outbound area", "clientmgr started",
                                         "servmgr listen on *:24554", "got SIGCHLD"};
  w.Line(' ', 900 + r.Below(10), kChatter[r.Below(sizeof kChatter / sizeof *kChatter)]);
}

int WriteBinkdLogs(const char* dir, int count, double megabytes) {
  const std::uint64_t target = static_cast<std::uint64_t>(megabytes * 1024 * 1024);
  const std::string today = Stamp(0);
  const int days = 300;
  std::uint64_t total = 0, totalLines = 0, todayLines = 0;
  int inListed = 0, outListed = 0;
  for (int n = 1; n <= count; ++n) {
    std::string path = std::string(dir) + "/BK" + std::to_string(n) + ".LOG";
    BinkdWriter w;
    w.f = std::fopen(path.c_str(), "wb");
    if (!w.f) {
      std::perror(path.c_str());
      return 1;
    }
    static char buf[1 << 20];
    std::setvbuf(w.f, buf, _IOFBF, sizeof buf);
    Rng r{0x62696E6BULL * 1000 + static_cast<std::uint64_t>(n)};
    const std::uint64_t todayBytes = target / 1000;
    const std::uint64_t history = target - todayBytes;
    int ignoredIn = 0, ignoredOut = 0;
    for (int d = days; d >= 1; --d) {
      w.stamp = Stamp(d);
      if (w.stamp == today) continue;
      w.seconds = 0;
      std::uint64_t dayEnd = history / days * static_cast<std::uint64_t>(days - d + 1);
      while (w.bytes < dayEnd) {
        w.seconds += static_cast<int>(r.Below(9));
        if (r.Below(6) == 0) {
          BinkdPair(w, r, &ignoredIn, &ignoredOut);
        } else {
          BinkdChatter(w, r);
        }
      }
    }
    std::uint64_t before = w.lines;
    w.stamp = today;
    // Pairs of sessions spread over the day, at most 120 a direction per log;
    // a pair is about 2 KB.
    int pairs = static_cast<int>(todayBytes / 2200);
    if (pairs > 120) pairs = 120;
    int gap = pairs > 0 ? 80000 / pairs : 0;
    for (int i = 0; i < pairs; ++i) {
      w.seconds = gap * i;
      BinkdPair(w, r, &inListed, &outListed);
    }
    while (w.bytes < target) {
      w.seconds = 80000 + static_cast<int>(r.Below(6000));
      BinkdChatter(w, r);
    }
    todayLines += w.lines - before;
    total += w.bytes;
    totalLines += w.lines;
    if (std::fclose(w.f) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  std::printf("logs=%d\nbytes=%llu\nlines=%llu\ntoday=%s\ntodayLines=%llu\n", count,
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(totalLines),
              today.c_str(), static_cast<unsigned long long>(todayLines));
  std::printf("inboundListed=%d\noutboundListed=%d\n", inListed, outListed);
  return 0;
}

int WriteLongLine(const char* dir, double megabytes) {
  std::string path = std::string(dir) + "/FD1.LOG";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return 1;
  }
  const std::string today = Stamp(0);
  std::string head = "+ " + today + " 12:00:00 MAIL Incoming call at 14400 bps ";
  std::fwrite(head.data(), 1, head.size(), f);
  const std::uint64_t target = static_cast<std::uint64_t>(megabytes * 1024 * 1024);
  static char chunk[1 << 16];
  std::memset(chunk, 'x', sizeof chunk);
  std::uint64_t written = head.size();
  while (written < target) {
    std::size_t n = sizeof chunk;
    if (target - written < n) n = static_cast<std::size_t>(target - written);
    std::fwrite(chunk, 1, n, f);
    written += n;
  }
  if (std::fclose(f) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  std::printf("logs=1\nbytes=%llu\nlines=1\ntoday=%s\ntodayLines=1\n",
              static_cast<unsigned long long>(written), today.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "logs") == 0) {
    return WriteLogs(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
  }
  if (argc == 5 && std::strcmp(argv[1], "binkd") == 0) {
    return WriteBinkdLogs(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
  }
  if (argc == 4 && std::strcmp(argv[1], "longline") == 0) {
    return WriteLongLine(argv[2], std::atof(argv[3]));
  }
  std::fprintf(stderr,
               "usage: mivok_make_logs logs DIR COUNT MEGABYTES\n"
               "       mivok_make_logs longline DIR MEGABYTES\n"
               "       mivok_make_logs binkd DIR COUNT MEGABYTES\n");
  return 2;
}

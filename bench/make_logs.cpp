// Writes large front-end log sets for the benchmark, the same bytes for the
// same arguments and day.
//
//   mivok_make_logs logs DIR COUNT MEGABYTES   COUNT logs FD1.LOG.. of about
//                                              MEGABYTES each
//   mivok_make_logs longline DIR MEGABYTES     FD1.LOG: one line of today
//                                              without a line end
//
// A log runs in order of time: about 300 earlier days of mail traffic (never
// a day with today's stamp, so only today's lines count), then today's lines,
// about one line in a thousand, with whole inbound and outbound sessions (at
// most 120 of each direction per log, so five logs stay within the 600 that a
// table holds).  Some lines are longer than 255 characters, a few several KB.
// The line layout: columns 1-2 a flag and a blank, 3-8 the date ("16 Dec"),
// 10-17 the time, 18-23 " MAIL ", the message from column 24; CR LF ends a
// line.  What was written is reported on standard output as key=value pairs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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
  if (argc == 4 && std::strcmp(argv[1], "longline") == 0) {
    return WriteLongLine(argv[2], std::atof(argv[3]));
  }
  std::fprintf(stderr,
               "usage: mivok_make_logs logs DIR COUNT MEGABYTES\n"
               "       mivok_make_logs longline DIR MEGABYTES\n");
  return 2;
}

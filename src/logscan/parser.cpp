// Reading a run's logs line by line for their readers.
//
// Every log the program reads carries the date in columns 3-8.  Logs run to
// hundreds of megabytes with a small share of the day's lines, so the date is
// tested first and a line of another day costs nothing but the progress mark:
// the text file passes over runs of them in its buffer, and they are neither
// copied nor looked at further (unless the log's reader wants them, as
// binkd's does while a session of the day runs past midnight).  The lines
// that are handed out go to the reader of the log's kind.
//
// A log's kind is stated in MIVOK.CFG or found from its lines: the start of
// the log, as much as the first buffer holds, is looked at before it is read,
// and a line of the day that a kind recognises decides as well while the
// kind is still open.  A log no kind recognises is the front-end's.
#include <cstring>

#include "errors/messages.h"
#include "logscan/binkd_reader.h"
#include "logscan/frontend_reader.h"
#include "logscan/logscan.h"
#include "platform/console.h"
#include "text/helpers.h"
#include "text/text_file.h"

namespace mivok {

namespace {

// The kinds of log.  The first is what a log is when no kind recognises it.
struct KindRow {
  const char* name;  // in MIVOK.CFG
  bool (*recognises)(std::string_view line);
  std::unique_ptr<LogReader> (*make)(SessionSink& sink, const ScanRules& rules, ScanCounts& counts);
};

constexpr LogKind kFrontEnd = 0;

const KindRow kKinds[] = {
    {"FRONTEND", nullptr,
     [](SessionSink& sink, const ScanRules& rules, ScanCounts&) -> std::unique_ptr<LogReader> {
       return std::make_unique<FrontEndReader>(sink, rules);
     }},
    {"BINKD", BinkdReader::Recognises,
     [](SessionSink& sink, const ScanRules& rules,
        ScanCounts& counts) -> std::unique_ptr<LogReader> {
       return std::make_unique<BinkdReader>(sink, rules, counts);
     }},
};
constexpr LogKind kKindCount = static_cast<LogKind>(std::size(kKinds));
static_assert(kKindCount <= kMaxLogKinds);

// The kind that recognises the line, or kFrontEnd.
LogKind KindOfLine(std::string_view line) {
  for (LogKind k = 0; k < kKindCount; ++k)
    if (kKinds[k].recognises != nullptr && kKinds[k].recognises(line)) return k;
  return kFrontEnd;
}

// The kind of the first line in held that some kind recognises.  Lines end
// at CR or LF; a Ctrl-Z ends the look.
LogKind KindOfStart(std::string_view held) {
  held = held.substr(0, held.find('\x1A'));
  while (!held.empty()) {
    std::size_t end = held.find_first_of("\r\n");
    std::string_view line = held.substr(0, end);
    LogKind k = KindOfLine(line.substr(0, kMaxLine));
    if (k != kFrontEnd) return k;
    if (end == std::string_view::npos) break;
    held.remove_prefix(end + 1);
  }
  return kFrontEnd;
}

}  // namespace

bool LogKindNamed(std::string_view word, LogKind* kind) {
  const Str w = UpperCaseDe(word);
  if (w == "AUTO") {
    *kind = kKindFromLines;
    return true;
  }
  for (LogKind k = 0; k < kKindCount; ++k) {
    if (w == kKinds[k].name) {
      *kind = k;
      return true;
    }
  }
  return false;
}

LogScanner::LogScanner(Console& con, const ErrorStop& stop, SessionSink& sink,
                       const ScanRules& rules, int progressRow)
    : con_(con), stop_(stop), sink_(sink), rules_(rules), progressRow_(progressRow) {}

LogScanner::~LogScanner() = default;

LogReader& LogScanner::Reader(LogKind kind) {
  std::unique_ptr<LogReader>& r = readers_[kind];
  if (!r) r = kKinds[kind].make(sink_, rules_, counts_);
  return *r;
}

// The progress mark at column 25 of the progress row: ">" at the 100th and
// 200th line, "<" at the 300th and 400th, then the count starts again.
void LogScanner::ProgressMark(std::int32_t& counter) {
  Console& con = con_;
  // The move only sets the model's cursor: skipped when it is there already.
  if (con.col != 25 || con.row != progressRow_) ConGoTo(con, progressRow_, 25);
  if (counter == 100 || counter == 200) {
    ConWriteChar(con, '>');
  } else if (counter == 300) {
    ConWriteChar(con, '<');
  } else if (counter == 400) {
    ConWriteChar(con, '<');
    counter = 0;
  }
}

void LogScanner::ParseLogFile(TextFile& file, LogKind kind) {
  bool kindOpen = kind == kKindFromLines || kind >= kKindCount;
  if (kindOpen) {
    std::string_view held;
    int err = TextPeek(file, &held);
    if (err != 0) RuntimeErrorStop(stop_, err, file.name.view());
    kind = KindOfStart(held);
    kindOpen = kind == kFrontEnd;
  }
  LogReader* reader = &Reader(kind);
  reader->BeginLog();
  std::int32_t counter = 0;
  // Columns 3-8 against the day's stamp: six bytes, compared in place.
  const std::string_view today = rules_.todayStamp.view();
  const bool stampWhole = today.size() == 6;
  char stamp[6] = {};
  if (stampWhole) std::memcpy(stamp, today.data(), 6);
  const LineStamp lineStamp = TextLineStamp(today);

  for (;;) {
    if (stampWhole && !reader->WantsEveryLine()) {
      // Lines of other days, taken in runs that end at the next progress
      // mark, so that every mark is still written at its own line.
      const std::size_t toMark = static_cast<std::size_t>(100 - counter % 100);
      std::size_t skipped = TextSkipLines(file, lineStamp, toMark);
      if (skipped != 0) {
        counter += static_cast<std::int32_t>(skipped);
        ProgressMark(counter);
        if (skipped == toMark) continue;
      }
    }
    // Whatever the run stopped at: a line of the day, the buffer's end, a
    // lone CR or a Ctrl-Z.
    std::string_view line;
    bool got = false;
    int err = TextReadLine(file, &line, &got);
    if (err != 0) RuntimeErrorStop(stop_, err, file.name.view());
    if (!got) break;
    ++counter;
    ProgressMark(counter);

    const bool ofTheDay =
        line.size() >= 8 && stampWhole && std::memcmp(line.data() + 2, stamp, 6) == 0;
    if (kindOpen && ofTheDay) {
      // Nothing at the log's start told its kind: a line of the day still
      // may, before any of the day's sessions is read in the wrong way.
      const LogKind k = KindOfLine(line);
      if (k != kFrontEnd) {
        kindOpen = false;
        reader = &Reader(k);
        reader->BeginLog();
      }
    }
    reader->ReadLine(line, ofTheDay);
  }

  int err = TextClose(file);
  if (err != 0) RuntimeErrorStop(stop_, err, file.name.view());
}

void LogScanner::Finish() {
  for (auto& r : readers_)
    if (r) r->EndRun();
}

}  // namespace mivok

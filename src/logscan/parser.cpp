// Reading a run's logs line by line for their readers.
//
// Every log the program reads carries the date in columns 3-8.  Logs run to
// hundreds of megabytes with a small share of the day's lines, so the date is
// tested first and a line of another day costs nothing but the progress mark:
// the text file passes over runs of them in its buffer, and they are neither
// copied nor looked at further.  The lines that are handed out go to the
// log's reader, which follows the sessions through them.
#include <cstring>

#include "errors/messages.h"
#include "logscan/frontend_reader.h"
#include "logscan/logscan.h"
#include "platform/console.h"
#include "text/text_file.h"

namespace mivok {

LogScanner::LogScanner(Console& con, const ErrorStop& stop, SessionSink& sink,
                       const ScanRules& rules, int progressRow)
    : con_(con),
      stop_(stop),
      rules_(rules),
      progressRow_(progressRow),
      frontEnd_(std::make_unique<FrontEndReader>(sink, rules)) {}

LogScanner::~LogScanner() = default;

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

void LogScanner::ParseLogFile(TextFile& file) {
  LogReader& reader = *frontEnd_;
  reader.BeginLog();
  std::int32_t counter = 0;
  // Columns 3-8 against the day's stamp: six bytes, compared in place.
  const std::string_view today = rules_.todayStamp.view();
  const bool stampWhole = today.size() == 6;
  char stamp[6] = {};
  if (stampWhole) std::memcpy(stamp, today.data(), 6);
  const LineStamp lineStamp = TextLineStamp(today);

  for (;;) {
    if (stampWhole) {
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
    reader.ReadLine(line, ofTheDay);
  }

  int err = TextClose(file);
  if (err != 0) RuntimeErrorStop(stop_, err, file.name.view());
}

}  // namespace mivok

// The notices after the closing line: what a run that ended well could not do.
//
// The bulletins were written as the settings asked, so the exit code stays 0;
// but a log that could not be opened, or no log read at all, usually means a
// wrong setting, and the sysop should hear of it.  Each notice is one screen
// row of at most 79 columns, so it never wraps on an 80-column screen; a path
// too long for the row is cut in its middle.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/language.h"

namespace mivok {

struct Run;
struct BulletinsWritten;
struct ScanCounts;

constexpr std::size_t kNoticeWidth = 79;

// The start of a notice row ("  Hinweis: ", "  Note: ").
std::string_view NoticeStart(Language language);

// "geöffnet, direkt überschrieben: ", before the path of a file that another
// program held open.
std::string_view WrittenInPlaceText(Language language);

// Writes one notice row ("  Hinweis: " and the text, cut to the width) and
// marks the run as one with something to report.
void ShowNotice(Run& run, std::string_view text);

// The notices for the logs that could not be opened (run.logErrors), and
// for a run that read no log at all.
void ShowLogNotices(Run& run);

// A notice for a [LOGS] TYPE that names no kind of log; one for the day's
// sessions that had no end in the logs, one for the day's calls that never
// connected (each only when there are any).
void ShowScanNotices(Run& run, const ScanCounts& counts);

// A notice for each file that another program held open, so that it was
// written into rather than replaced whole.
void ShowWrittenInPlace(Run& run, const BulletinsWritten& written);

}  // namespace mivok

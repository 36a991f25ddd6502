// The week and month bulletins: a period's figures as paged AVATAR display
// files, in the same page frame as the day's bulletins, and in every form
// [FORMATS] asks for.
//
// The pages, in order: the links (sessions in and out, bytes each way,
// failed sessions, last seen; the busiest first), the days (sessions and
// bytes as bars of code page 437 blocks), the 24 hours of the day (a bar
// chart of the sessions begun in each hour over the period) and the links
// gone silent.  Every page is 23 lines like a page of the day's: header,
// an empty line, the part's caption with the period, its table or chart,
// the footer with the title and "(Seite m/n)", the pause.  The ANSI and
// plain forms translate these pages line by line; the web form is one page
// with tables and inline SVG charts (no script, nothing loaded from
// elsewhere).  What remote systems sent as their names is shown, never
// obeyed, as in the day's bulletins.
#pragma once

#include <string_view>

#include "bulletin/forms.h"
#include "history/period.h"
#include "text/text.h"

namespace mivok {

class Platform;
struct ErrorStop;

// What the sysop chose for one period bulletin.
struct PeriodLayout {
  Str directory;  // with its trailing backslash
  Str fileName;
  Str bbsName;
  Str title;  // in the footers and the web page's heading
  // The parts' captions.
  Str linkCaption;
  Str dayCaption;
  Str hourCaption;
  Str silentCaption;
  // Column headings shared with the day's bulletins (empty: the German
  // default).
  Str systemHeading;
  Str addressHeading;
  Str sentHeading;
  Str receivedHeading;
  bool month = false;  // the header names a month's report, not a week's
  FormsWanted forms;
};

// Fills the texts the sysop left empty with their German defaults.
void ApplyPeriodDefaults(PeriodLayout& layout, int dayCount);

// Where the AVATAR lines of a period bulletin go (without their CR LF).
class PeriodLineSink {
 public:
  virtual void Line(std::string_view avatarLine) = 0;

 protected:
  ~PeriodLineSink() = default;
};

// All pages of the bulletin, line by line.
void WritePeriodPages(const PeriodLayout& layout, const PeriodFigures& f, PeriodLineSink& out);
// The web form, whole.
void WritePeriodHtml(const PeriodLayout& layout, const PeriodFigures& f, FormOutput& out);

// Writes the bulletin and its forms, each to a new file that replaces the
// old one once complete; returns how many files were held open and written
// into instead.  A file that cannot be made or written stops the run, as
// for the day's bulletins.
int WritePeriodBulletin(Platform& sys, const ErrorStop& stop, const PeriodLayout& layout,
                        const PeriodFigures& figures, Str* writtenInPlace, int inPlaceRoom);

}  // namespace mivok

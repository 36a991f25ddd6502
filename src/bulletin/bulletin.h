// Writing the two paged AVATAR bulletins from the sorted session tables.
//
// SortSessions orders a table by start time (a quicksort whose order among
// equal times is part of the output); WriteBulletins creates both files, sorts
// both tables and writes every page: header, framed table of at most 16
// sessions, footer with the page number, pause and clear screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "bulletin/forms.h"
#include "text/text.h"

namespace mivok {

class Platform;
struct Console;
struct ErrorStop;
struct SessionTable;
struct SessionTables;

constexpr int kRowsPerPage = 16;

// The program's name in the header line of every page.
inline constexpr std::string_view kProgramTitle = "mivok 1.12";
// Stands between " BETA" and the BBS name: exactly 21 characters, the first
// two blanks, so that the header line keeps its 80 columns.
inline constexpr std::string_view kMakersNotice = "  Mail-Tagesbericht  ";
static_assert(kMakersNotice.size() == 21);

// What the sysop chose for the bulletins: where they go and their texts.
// Texts longer than the room the page has for them are cut when written.
struct BulletinLayout {
  Str directory;    // both bulletins go here
  Str inboundName;  // file names
  Str outboundName;
  Str bbsName;       // in every page's header
  Str inboundTitle;  // in the footers
  Str outboundTitle;
  // Column headings, in the order of the record's fields.
  Str startHeading;
  Str systemHeading;
  Str addressHeading;
  Str speedHeading;
  Str sentHeading;
  Str receivedHeading;
  FormsWanted forms;  // the other forms written beside each bulletin
  Date day;           // the day reported on, named in the web form
};

void SortSessions(SessionTable& table, std::int16_t first, std::int16_t last);

// The files that could not be replaced, because another program (the BBS
// showing one to a caller) held them open, and were written into instead.
struct BulletinsWritten {
  static constexpr int kMaxFiles = 2 * (1 + kFormKinds);
  Str inPlace[kMaxFiles];
  int inPlaceCount = 0;
};

// Creates both files (and their forms), sorts both tables and writes every
// page; shows the sorting line on progressRow of con.  Each file is written
// to a new file beside the old one, which it replaces whole once complete:
// a caller opening it at any moment gets the old or the new file, never a
// part.  A file failure stops the run, and the old files stay as they were.
BulletinsWritten WriteBulletins(Platform& sys, Console& con, const ErrorStop& stop,
                                const BulletinLayout& layout, SessionTables& tables,
                                int progressRow);

}  // namespace mivok

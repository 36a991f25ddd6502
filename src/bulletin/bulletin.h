// Writing the two paged AVATAR bulletins from the sorted session tables.
//
// SortSessions orders a table by start time (a quicksort whose order among
// equal times is part of the output); WriteBulletins creates both files, sorts
// both tables and writes every page: header, framed table of at most 16
// sessions, footer with the page number, pause and clear screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "text/text.h"

namespace mivok {

struct Run;
struct SessionTable;

constexpr int kRowsPerPage = 16;

// The program's name in the header line of every page.
inline constexpr std::string_view kProgramTitle = "mivok 1.12";
// Stands between " BETA" and the BBS name: exactly 21 characters, the first
// two blanks, so that the header line keeps its 80 columns.
inline constexpr std::string_view kMakersNotice = "  Mail-Tagesbericht  ";
static_assert(kMakersNotice.size() == 21);

void SortSessions(SessionTable& table, std::int16_t first, std::int16_t last);

// Creates, sorts and writes both bulletins; ends the run on a file failure.
void WriteBulletins(Run& run);

// An open bulletin: its handle and name (for the error stop).
struct BulletinFile {
  FileHandle handle = kNoFile;
  Str name;
};

// Writes page m of n, advancing *readPosition (1-based) over the table.
void WriteBulletinPage(Run& run, BulletinFile& file, const SessionTable& table,
                       std::string_view title, int page, int pageCount, int* readPosition);
void WriteBulletinRow(Run& run, BulletinFile& file, std::string_view startTime,
                      std::string_view systemName, std::string_view address, std::string_view speed,
                      std::string_view sent, std::string_view received);

}  // namespace mivok

// Putting a set of new files in place of the old ones: all of them or none.
//
// The bulletins and their forms of one run are one set: a caller must never
// find today's inbound bulletin beside yesterday's outbound one.  Each new
// file is written beside the file it replaces (Platform::CreateReplacement);
// CommitReplacements then works as a database's rollback journal does:
//
//   1. every new file is flushed and closed;
//   2. a journal naming each target, its new file and a second name for its
//      old file is written and flushed beside the bulletins;
//   3. each old file gets its second name (a hard link, or a copy);
//   4. with requests to end held off, each new file is renamed over its
//      target (or copied into it, where only the file may be written);
//   5. the second names and the journal are removed.
//
// A rename that fails puts back every file already replaced, from its second
// name.  A run killed outright in steps 3-5 leaves its journal; the next run
// (RecoverInterruptedCommits, before it does anything else) puts back the
// old files it names, so that the set is whole again.  Everything goes
// through the Platform's calls, so the tests make any of them fail.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace mivok {

// How a commit went: 0, or the error number and the index of the file it
// names (a handle's index; -1 for the journal, whose name is in journal).
struct CommitResult {
  int error = 0;
  int failed = -1;
  LongPath journal;
};

// Puts the files of handles[0..n) in place as one set (devices are simply
// closed).  inPlace[i] tells which were copied into their file rather than
// renamed over it.  journalDirectory (ending in a separator) holds the
// journal; empty for none.  On a failure the old files are back and every
// new file is gone.
CommitResult CommitReplacements(Platform& sys, std::string_view journalDirectory,
                                const FileHandle* handles, int n, bool* inPlace);

// A set of one, with no journal: for a single file.
int CommitReplacement(Platform& sys, FileHandle h, bool* inPlace);

// Finishes what runs killed in the middle of a commit left in the
// directory: the old files their journals name are put back and the
// journals removed.  0, or the error number of a file that could not be put
// back (its name in *failed).
int RecoverInterruptedCommits(Platform& sys, std::string_view journalDirectory, LongPath* failed);

}  // namespace mivok

// The files a run reads and the files it writes, kept apart.
//
// A bulletin (or one of its other forms) that is the same file as a log of
// the run, as MIVOK.CFG or as another file the run writes would overwrite
// what the run reads, or garble both.  Before anything is read or written
// the run compares every file it will write with every other file of the
// run: by the names as the run builds them (letter case does not count, as
// on the BBS's own system) and, where both exist, by the file they lead to
// after following links.  A match stops the run with its own message and
// exit code 98.
#pragma once

#include <cstddef>
#include <string_view>

namespace mivok {

class Platform;
struct ErrorStop;
struct Settings;

constexpr int kExitSameFile = 98;

// Whether the two paths name the same file: the same name, the same file
// under two names (links, relative and absolute paths), or, for names that
// do not exist yet, the same name in the same directory (as the system
// resolves them, through links that lead nowhere yet too).
bool SameFile(Platform& sys, std::string_view a, std::string_view b);

// Stops the run (kExitSameFile) with a message naming the setting when a
// file the run writes is one it reads or another one it writes (two names
// that lead to one new file through links included).  Log paths are taken
// as the run opens them: cut to logPathMax characters.  An output name with
// a control byte, or one the system cannot resolve, stops the run through
// the run-time error stop (3, path not found).
void CheckOutputsAreNotInputs(Platform& sys, const ErrorStop& stop, const Settings& settings,
                              std::size_t logPathMax);

}  // namespace mivok

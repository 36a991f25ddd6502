// mivok --import: every day the run's logs hold, into the history.
//
// For filling the history once from the logs a system has kept, before the
// daily runs take over.  The logs give no year: a day of the logs is of the
// report day's year when it falls on or before the report day in the
// calendar, else of the year before (so the logs may reach back a year).
// Each day is read from all the logs by the readers of the day's run,
// listed or not, and written into the database as a run of that day would;
// a day the database holds already is left as it is, so a log that has
// lost a day's first hours to its rotation cannot shorten a day written
// whole, and importing the same logs again changes nothing.  No bulletin is
// written.
#pragma once

namespace mivok {

struct Run;

// The import after the settings are loaded; returns the exit code (0, or 97
// when the database cannot be used or [HISTORY] names none).
int ImportLogs(Run& run);

}  // namespace mivok

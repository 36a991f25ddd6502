// Opening a log for reading while the front-end may hold it open.
//
// The platform's read open asks for read access only and for no exclusive
// use (deny-none), so the front-end can go on writing; the handle goes
// straight under the log's text file.  Around the open the log's attribute
// bits are read, set to archive only and put back as they were, so the file
// looks the same afterwards (where the system has no such bits, the platform
// leaves the file alone).
#include "logscan/logscan.h"
#include "platform/platform.h"
#include "text/text_file.h"

namespace mivok {

bool OpenLogShared(Platform& sys, TextFile& file, std::string_view path, std::size_t pathMax,
                   int* error) {
  std::string_view p = path.substr(0, pathMax);
  int openError = TextOpen(file, sys, p, false);

  std::uint16_t saved = 0;
  bool haveSaved = sys.GetAttributes(p, &saved) == 0;
  // Setting them when they could not be read would, on the way back, strip
  // bits (read-only among them) that the file had: leave them alone then.
  if (haveSaved) {
    (void)sys.SetAttributes(p, kAttrArchive);
    (void)sys.SetAttributes(p, saved);
  }
  if (error) *error = openError;
  return openError == 0;
}

}  // namespace mivok

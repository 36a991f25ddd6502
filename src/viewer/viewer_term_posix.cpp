// The viewer's terminal questions on POSIX systems: isatty and the locale's
// character set.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "viewer/viewer_term.h"

namespace mivok {

bool ViewerIsTerminal(int stream) {
  return ::isatty(stream == 0 ? 0 : 1) == 1;
}

bool ViewerUtf8Output() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* set = ::nl_langinfo(CODESET);
  bool utf8 = set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

}  // namespace mivok

// The viewer's terminal questions on Windows: the console shows code page 437
// as it is, so the bytes go out unchanged.
#include <io.h>

#include <cstdio>

#include "viewer/viewer_term.h"

namespace mivok {

bool ViewerIsTerminal(int stream) {
  return _isatty(_fileno(stream == 0 ? stdin : stdout)) != 0;
}

bool ViewerUtf8Output() {
  return false;
}

}  // namespace mivok

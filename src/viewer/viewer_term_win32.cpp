// The viewer's terminal questions on Windows.
#include <io.h>

#include <cstdio>

#include "viewer/viewer_term.h"

namespace mivok {

bool ViewerIsTerminal(int stream) {
  return _isatty(_fileno(stream == 0 ? stdin : stdout)) != 0;
}

}  // namespace mivok

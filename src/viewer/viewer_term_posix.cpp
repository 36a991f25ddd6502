// The viewer's terminal questions on POSIX systems: isatty.
#include <unistd.h>

#include "viewer/viewer_term.h"

namespace mivok {

bool ViewerIsTerminal(int stream) {
  return ::isatty(stream == 0 ? 0 : 1) == 1;
}

}  // namespace mivok

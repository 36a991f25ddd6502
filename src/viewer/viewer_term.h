// What the viewer needs to know about the terminal it runs in, kept apart
// because every system answers it differently: whether standard input or
// output is a terminal.  Colour and UTF-8 follow the platform's one rule
// (StandardOutputChoice).
#pragma once

namespace mivok {

// Standard input (0) or standard output (1) is an interactive terminal.
bool ViewerIsTerminal(int stream);

}  // namespace mivok

// What the viewer needs to know about the terminal it runs in, kept apart
// because every system answers it differently: whether standard input or
// output is a terminal, and whether the output speaks UTF-8.
#pragma once

namespace mivok {

// Standard input (0) or standard output (1) is an interactive terminal.
bool ViewerIsTerminal(int stream);

// Text written to standard output is read as UTF-8 (the locale says so).
bool ViewerUtf8Output();

}  // namespace mivok

// mivok2: the program with fixed session tables and its own error output.
#include "driver/run.h"

int main(int argc, char** argv) {
  return mivok::ProgramMain(mivok::kMivok2, argc, argv);
}

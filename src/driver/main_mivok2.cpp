// mivok2: the program with fixed session tables and its own error output.
#include "driver/run.h"

int main() {
  return mivok::ProgramMain(mivok::kMivok2);
}

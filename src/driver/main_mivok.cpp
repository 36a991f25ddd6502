// mivok: the program with chunked session tables and the memory check.
#include "driver/run.h"

int main(int argc, char** argv) {
  return mivok::ProgramMain(mivok::kMivok, argc, argv);
}

// mivok: the program with chunked session tables and the memory check.
#include "driver/run.h"

int main() {
  return mivok::ProgramMain(mivok::kMivok);
}

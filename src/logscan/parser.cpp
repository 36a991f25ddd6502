#include "driver/run.h"
#include "logscan/logscan.h"

namespace mivok {

void ParseLogFile(Run& run) {
  (void)run;
}
std::int32_t TransferAmount(std::string_view line) {
  (void)line;
  return 0;
}

}  // namespace mivok

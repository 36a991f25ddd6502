#include "driver/run.h"
#include "logscan/logscan.h"

namespace mivok {

Str OpenLogShared(Run& run, TextFile& file, std::string_view path, std::uint8_t openMode) {
  (void)run, (void)file, (void)path, (void)openMode;
  return Str();
}

}  // namespace mivok

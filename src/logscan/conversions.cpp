#include "logscan/logscan.h"

namespace mivok {

Str ShortTime(std::string_view t) {
  (void)t;
  return Str();
}
Str FormatSpeed(std::string_view t) {
  (void)t;
  return Str();
}
Str FormatBytes(double total) {
  (void)total;
  return Str();
}

}  // namespace mivok

#include "bulletin/bulletin.h"
#include "driver/tables.h"

namespace mivok {

void SortSessions(SessionTable& table, std::int16_t first, std::int16_t last) {
  (void)table, (void)first, (void)last;
}

}  // namespace mivok

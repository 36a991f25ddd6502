#include "driver/run.h"
#include "settings/settings.h"

namespace mivok {

void LoadSettings(Run& run) {
  // Placeholder until settings loading lands.
  (void)run;
}

}  // namespace mivok

#include "driver/run.h"
#include "settings/settings.h"

namespace mivok {

void ReadSettingsFile(Run& run, std::string_view path, Str* sections, Str* keys, Str* values,
                      std::uint16_t lastIndex, std::string_view separator) {
  // Placeholder until the reader lands.
  (void)run, (void)path, (void)sections, (void)keys, (void)values, (void)lastIndex, (void)separator;
}

}  // namespace mivok

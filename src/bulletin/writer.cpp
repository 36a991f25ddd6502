#include "bulletin/bulletin.h"
#include "driver/run.h"

namespace mivok {

void WriteBulletins(Run& run) {
  (void)run;
}
void WriteBulletinPage(Run& run, BulletinFile& file, const SessionTable& table,
                       std::string_view title, int page, int pageCount, int* readPosition) {
  (void)run, (void)file, (void)table, (void)title, (void)page, (void)pageCount, (void)readPosition;
}
void WriteBulletinRow(Run& run, BulletinFile& file, std::string_view startTime,
                      std::string_view systemName, std::string_view address, std::string_view speed,
                      std::string_view sent, std::string_view received) {
  (void)run, (void)file, (void)startTime, (void)systemName, (void)address, (void)speed, (void)sent,
      (void)received;
}

}  // namespace mivok

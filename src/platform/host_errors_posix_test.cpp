// System errors become the DOS numbers the error stop names.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "errors/messages.h"
#include "platform/host.h"

namespace mivok {
namespace {

TEST(DosErrorTest, SystemErrorsMapToDosNumbers) {
  struct Case {
    int err;
    bool writing;
    int dos;
  } cases[] = {
      {0, false, 0},           {ENOENT, false, 2}, {ENOTDIR, false, 3}, {ENAMETOOLONG, false, 3},
      {EMFILE, false, 4},      {ENFILE, true, 4},  {EACCES, false, 5},  {EPERM, true, 5},
      {EISDIR, true, 5},       {EBADF, true, 6},   {EIO, false, 100},   {EIO, true, 101},
      {ENOSPC, true, 101},     {EPIPE, true, 101}, {EROFS, true, 150},  {ENXIO, false, 152},
      {EOVERFLOW, false, 100},  // anything else: a read or a write fault
      {EOVERFLOW, true, 101},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.err, c.writing), c.dos) << c.err << (c.writing ? " w" : " r");
  }
}

// Whatever the system reports, the run stops with a number the error stop
// has a text for: an error never reaches the sysop as "Unbekannter Fehler".
TEST(DosErrorTest, EverySystemErrorBecomesANumberWithItsOwnText) {
  const std::string unknown = ErrorMessageText(-1);
  for (int err = 1; err < 200; ++err) {
    for (bool writing : {false, true}) {
      const int dos = DosErrorFromErrno(err, writing);
      EXPECT_NE(dos, 0) << err << " is no success";
      EXPECT_NE(ErrorMessageText(dos), unknown) << err << (writing ? " w" : " r") << ": " << dos;
    }
  }
}

}  // namespace
}  // namespace mivok

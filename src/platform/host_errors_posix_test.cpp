// System errors become the DOS numbers the error stop names.
#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
}  // namespace mivok

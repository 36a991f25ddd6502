// Memory for the session tables, the same on every system: the C heap.
#include <cstdlib>

#include "platform/host.h"

namespace mivok {

std::size_t HostPlatform::LargestFreeBlock(std::size_t wanted) {
  // No system here can name its largest free block; find out by asking for
  // the block, and on refusal for the largest part of it that can be had.
  if (void* p = std::malloc(wanted)) {
    std::free(p);
    return wanted;
  }
  std::size_t lo = 0, hi = wanted;
  while (lo + 1 < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (void* p = std::malloc(mid)) {
      std::free(p);
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void* HostPlatform::Reserve(std::size_t bytes) {
  return std::malloc(bytes);
}

void HostPlatform::Release(void* block) {
  std::free(block);
}

}  // namespace mivok

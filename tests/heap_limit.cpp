// A preload library (LD_PRELOAD) that makes the program's heap tight: with
// MIVOK_HEAP_LIMIT set (a number of bytes), every malloc, calloc, realloc and
// aligned allocation of more than that fails, as on a heap with no larger
// block left.  It stands apart from the hold library because it replaces the
// allocator: a sanitizer build brings an allocator of its own, which the
// hold library has to leave alone.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {

void* __libc_malloc(size_t n);
void* __libc_calloc(size_t count, size_t n);
void* __libc_realloc(void* p, size_t n);
void* __libc_memalign(size_t align, size_t n);

}  // extern "C"

namespace {

// The limit, read once (getenv needs no heap); 0 for none.
size_t HeapLimit() {
  static const size_t limit = [] {
    const char* v = std::getenv("MIVOK_HEAP_LIMIT");
    return v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : 0;
  }();
  return limit;
}

bool TooLarge(size_t n) {
  if (HeapLimit() == 0 || n <= HeapLimit()) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
  return TooLarge(n) ? nullptr : __libc_malloc(n);
}

void* calloc(size_t count, size_t n) {
  return count != 0 && TooLarge(count * n) ? nullptr : __libc_calloc(count, n);
}

void* realloc(void* p, size_t n) {
  return TooLarge(n) ? nullptr : __libc_realloc(p, n);
}

int posix_memalign(void** out, size_t align, size_t n) {
  if (TooLarge(n)) return ENOMEM;
  void* p = __libc_memalign(align, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

void* aligned_alloc(size_t align, size_t n) {
  return TooLarge(n) ? nullptr : __libc_memalign(align, n);
}

}  // extern "C"

// How a piece of a run on the in-memory platform ended: it returned, or it
// ended the run with an exit code (the platform throws RunEnded).
#pragma once

#include <type_traits>
#include <utility>

#include "platform/platform_memory.h"

namespace mivok::test {

// What EndCode gives when the body returned without ending the run.
constexpr int kReturned = -1;

// The exit code the body ended the run with; kReturned when it returned
// (or, for a body that returns an int, that int: the exit code it chose).
template <class Body>
int EndCode(Body&& body) {
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Body>, int>) {
      return std::forward<Body>(body)();
    } else {
      std::forward<Body>(body)();
    }
  } catch (const RunEnded& e) {
    return e.code;
  }
  return kReturned;
}

}  // namespace mivok::test

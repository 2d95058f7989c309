// SPDX-License-Identifier: GPL-3.0-or-later
// Counts heap allocations made by the calling thread between `start` and `stop`. Linking
// vantrel_test_alloc replaces every form of the global operator new and delete with counting
// versions, and counts malloc, calloc and realloc too: on glibc outside sanitizer builds by
// wrapping them, on Windows by redirecting the program's C runtime imports (and, through
// watchModule, those of a loaded DLL, whose own operator new allocates through them).
#pragma once

#include <cstdint>

namespace VantrelTest {

class AllocationCounter {
public:
  AllocationCounter() = default;
  ~AllocationCounter() { stop(); }
  AllocationCounter(const AllocationCounter &) = delete;
  AllocationCounter &operator=(const AllocationCounter &) = delete;

  void start(); // zeroes the count and counts this thread's allocations
  void stop();  // stops counting; the count stays readable
  uint64_t count() const;

  // Whether the replacement operator new is the one in use (false would mean a sanitizer or
  // a platform took it over and a zero count proves nothing).
  static bool isCountingOperatorNew();
  static bool isCountingMalloc();
  // Makes the counter see the allocations of a loaded module (a dlopen or LoadLibrary
  // handle). False when it cannot, and a zero count for that module proves nothing.
  static bool watchModule(void *module);
};

} // namespace VantrelTest

// SPDX-License-Identifier: GPL-3.0-or-later
#include "allocationcounter.hpp"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
  #include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  #define VANTREL_TEST_SANITIZED 1
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    #define VANTREL_TEST_SANITIZED 1
  #endif
#endif

// Sanitizers bring their own malloc; wrapping it as well would bypass their checks.
#if defined(__GLIBC__) && !defined(VANTREL_TEST_SANITIZED)
  #define VANTREL_TEST_WRAP_MALLOC 1
#endif

#if defined(VANTREL_TEST_WRAP_MALLOC)
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);
}
#endif

namespace {
#if defined(VANTREL_TEST_WRAP_MALLOC)
inline void *rawMalloc(std::size_t size) noexcept { return __libc_malloc(size); }
#else
inline void *rawMalloc(std::size_t size) noexcept { return std::malloc(size); }
#endif

// Plain thread-local PODs: no constructor, so reading them inside malloc is safe.
thread_local bool counting = false;
thread_local uint64_t allocations = 0;
thread_local bool replacementUsed = false;

inline void note() noexcept
{
  replacementUsed = true;
  if (counting) ++allocations;
}

void *allocate(std::size_t size) noexcept
{
  note();
  return rawMalloc(size == 0 ? 1 : size);
}

void *allocateAligned(std::size_t size, std::size_t alignment) noexcept
{
  note();
  if (size == 0) size = 1;
#if defined(_WIN32)
  return _aligned_malloc(size, alignment);
#else
  void *p = nullptr;
  if (alignment < sizeof(void *)) alignment = sizeof(void *);
  return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
#endif
}

void releaseAligned(void *p) noexcept
{
#if defined(_WIN32)
  _aligned_free(p);
#else
  std::free(p);
#endif
}

void *allocateOrThrow(std::size_t size)
{
  void *p = allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void *allocateAlignedOrThrow(std::size_t size, std::size_t alignment)
{
  void *p = allocateAligned(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}
} // namespace

namespace VantrelTest {

void AllocationCounter::start()
{
  allocations = 0;
  counting = true;
}

void AllocationCounter::stop() { counting = false; }
uint64_t AllocationCounter::count() const { return allocations; }

bool AllocationCounter::isCountingOperatorNew()
{
  const bool before = replacementUsed;
  replacementUsed = false;
  int *volatile probe = new int(1); // volatile: the pair may not be elided
  delete probe;
  const bool used = replacementUsed;
  replacementUsed = before || used;
  return used;
}

bool AllocationCounter::isCountingMalloc()
{
#if defined(VANTREL_TEST_WRAP_MALLOC)
  return true;
#else
  return false;
#endif
}

} // namespace VantrelTest

// Replacement global allocation functions, every form.
void *operator new(std::size_t size) { return allocateOrThrow(size); }
void *operator new[](std::size_t size) { return allocateOrThrow(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new(std::size_t size, std::align_val_t a)
{
  return allocateAlignedOrThrow(size, std::size_t(a));
}
void *operator new[](std::size_t size, std::align_val_t a)
{
  return allocateAlignedOrThrow(size, std::size_t(a));
}
void *operator new(std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept
{
  return allocateAligned(size, std::size_t(a));
}
void *operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept
{
  return allocateAligned(size, std::size_t(a));
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void *p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept
{
  releaseAligned(p);
}
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept
{
  releaseAligned(p);
}

#if defined(VANTREL_TEST_WRAP_MALLOC)
// glibc keeps its allocator reachable under these names, so malloc can be counted without
// reimplementing it.
extern "C" {
void *malloc(std::size_t size)
{
  if (counting) ++allocations;
  return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size)
{
  if (counting) ++allocations;
  return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size)
{
  if (counting) ++allocations;
  return __libc_realloc(p, size);
}
void free(void *p) { __libc_free(p); }
}
#endif

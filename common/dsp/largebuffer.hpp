// SPDX-License-Identifier: GPL-3.0-or-later
// A large zeroed float buffer on 2 MiB boundaries, in huge pages where the system offers them
// (fewer page faults to fill it, fewer TLB misses to sweep it). The one platform seam for it:
// Linux maps anonymous memory and advises huge pages; elsewhere an aligned allocation.
// Every page is written at allocation, so no first touch happens on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
  #include <sys/mman.h>
#endif

namespace SomeDSP {

class LargeBuffer {
public:
  static constexpr size_t alignment = size_t(2) << 20;

  LargeBuffer() = default;
  ~LargeBuffer() { release(); }
  // Deep copies, for set-up code and tests.
  LargeBuffer(const LargeBuffer &o) { *this = o; }
  LargeBuffer &operator=(const LargeBuffer &o)
  {
    if (this == &o) return *this;
    allocate(o.floatCount);
    if (o.storage) std::memcpy(storage, o.storage, o.floatCount * sizeof(float));
    return *this;
  }

  // Frees the old buffer before taking the new one, so two never coexist. Throws
  // std::bad_alloc when the memory is not there (set-up only, never on the audio thread).
  void allocate(size_t count)
  {
    release();
    if (count == 0) return;
    if (count > SIZE_MAX / sizeof(float) - alignment) throw std::bad_alloc();
    const size_t bytes = (count * sizeof(float) + alignment - 1) / alignment * alignment;
#if defined(__linux__)
    // Over-map by one alignment unit and trim to a 2 MiB boundary.
    void *raw =
      mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    // The boundary as an offset into the mapping, so every pointer stays one derived from it.
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const size_t lead = (alignment - start % alignment) % alignment;
    char *const aligned = static_cast<char *>(raw) + lead;
    if (lead > 0) munmap(raw, lead);
    const size_t tail = alignment - lead;
    if (tail > 0) munmap(aligned + bytes, tail);
  #if defined(MADV_HUGEPAGE)
    madvise(aligned, bytes, MADV_HUGEPAGE); // advice only
  #endif
    storage = reinterpret_cast<float *>(aligned);
#else
    storage = static_cast<float *>(::operator new(bytes, std::align_val_t(alignment)));
#endif
    byteCount = bytes;
    floatCount = count;
    zero();
  }

  void release()
  {
    if (!storage) return;
#if defined(__linux__)
    munmap(storage, byteCount);
#else
    ::operator delete(storage, std::align_val_t(alignment));
#endif
    storage = nullptr;
    byteCount = floatCount = 0;
  }

  // Exchanges the two buffers: no allocation, no copy, safe on the audio thread.
  void swap(LargeBuffer &o) noexcept
  {
    std::swap(storage, o.storage);
    std::swap(byteCount, o.byteCount);
    std::swap(floatCount, o.floatCount);
  }

  void zero()
  {
    if (storage) std::memset(storage, 0, byteCount);
  }

  float *data() { return storage; }
  const float *data() const { return storage; }
  size_t size() const { return floatCount; }
  size_t bytes() const { return byteCount; }
  float &operator[](size_t i) { return storage[i]; }
  const float &operator[](size_t i) const { return storage[i]; }

private:
  float *storage = nullptr;
  size_t byteCount = 0;
  size_t floatCount = 0;
};

} // namespace SomeDSP

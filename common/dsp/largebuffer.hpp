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
    allocate(o.count_);
    if (o.data_) std::memcpy(data_, o.data_, o.count_ * sizeof(float));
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
    void *raw = mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + alignment - 1) / alignment * alignment;
    if (aligned > start) munmap(raw, aligned - start);
    const size_t tail = (start + bytes + alignment) - (aligned + bytes);
    if (tail > 0) munmap(reinterpret_cast<void *>(aligned + bytes), tail);
    #if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE); // advice only
    #endif
    data_ = reinterpret_cast<float *>(aligned);
#else
    data_ = static_cast<float *>(::operator new(bytes, std::align_val_t(alignment)));
#endif
    bytes_ = bytes;
    count_ = count;
    zero();
  }

  void release()
  {
    if (!data_) return;
#if defined(__linux__)
    munmap(data_, bytes_);
#else
    ::operator delete(data_, std::align_val_t(alignment));
#endif
    data_ = nullptr;
    bytes_ = count_ = 0;
  }

  void zero()
  {
    if (data_) std::memset(data_, 0, bytes_);
  }

  float *data() { return data_; }
  const float *data() const { return data_; }
  size_t size() const { return count_; }
  size_t bytes() const { return bytes_; }
  float &operator[](size_t i) { return data_[i]; }
  const float &operator[](size_t i) const { return data_[i]; }

private:
  float *data_ = nullptr;
  size_t bytes_ = 0;
  size_t count_ = 0;
};

} // namespace SomeDSP

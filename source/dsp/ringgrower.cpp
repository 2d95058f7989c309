// SPDX-License-Identifier: GPL-3.0-or-later
#include "ringgrower.hpp"

#include "source/parametertable.hpp"

#include <chrono>
#include <memory>
#include <new>
#include <utility>

namespace Steinberg {
namespace Synth {

RingGrower::RingGrower() noexcept
{
  try {
    worker = std::thread([this] { run(); });
  } catch (...) {
  }
}

RingGrower::~RingGrower()
{
  stopping.store(true, std::memory_order_release);
  if (worker.joinable()) worker.join();
  delete ready.exchange(nullptr, std::memory_order_acquire);
  delete retired.exchange(nullptr, std::memory_order_acquire);
}

void RingGrower::request(size_t length) noexcept
{
  wanted.store(length, std::memory_order_release);
}

bool RingGrower::exchange(SomeDSP::LargeBuffer &live, size_t &liveLength, size_t length) noexcept
{
  // One ring given back at a time: the worker frees it before the next swap.
  if (retired.load(std::memory_order_acquire) != nullptr) return false;
  Ring *ring = ready.load(std::memory_order_acquire);
  if (!ring || ring->length != length) return false;
  ready.store(nullptr, std::memory_order_relaxed); // only the worker fills an empty slot
  live.swap(ring->buffer);
  std::swap(liveLength, ring->length);
  retired.store(ring, std::memory_order_release);
  return true;
}

void RingGrower::discardOther(size_t length) noexcept
{
  if (retired.load(std::memory_order_acquire) != nullptr) return;
  Ring *ring = ready.load(std::memory_order_acquire);
  if (!ring || ring->length == length) return;
  ready.store(nullptr, std::memory_order_relaxed);
  retired.store(ring, std::memory_order_release);
}

void RingGrower::run()
{
  size_t madeFor = 0; // the length of the last ring made, until nothing is wanted
  while (!stopping.load(std::memory_order_acquire)) {
    delete retired.exchange(nullptr, std::memory_order_acquire);
    const size_t length = wanted.load(std::memory_order_acquire);
    if (length == 0) madeFor = 0;
    if (length != 0 && length != madeFor && ready.load(std::memory_order_acquire) == nullptr) {
      madeFor = length; // made once: without the memory the lines stay held to their rings
      try {
        auto ring = std::make_unique<Ring>();
        ring->buffer.allocate(nDelay * length);
        ring->length = length;
        ready.store(ring.release(), std::memory_order_release);
        made.fetch_add(1, std::memory_order_relaxed);
      } catch (...) {
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

} // namespace Synth
} // namespace Steinberg

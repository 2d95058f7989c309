// SPDX-License-Identifier: GPL-3.0-or-later
// Makes delay rings off the audio thread: the engine asks for a ring length, a small worker
// allocates and zeroes it, and the engine swaps it in at a point where its lines are cleared
// anyway (a restart, or while the voice rests); the worker frees the ring it gave back. The
// audio thread's side is a few atomic loads, stores and exchanges: it never allocates, frees,
// locks or waits. Owned by whoever runs the engine (the plug-in faces); the engine creates no
// thread itself. Portable: std::thread and std::atomic only.
#pragma once

#include "common/dsp/largebuffer.hpp"

#include <atomic>
#include <cstddef>
#include <thread>

namespace Steinberg {
namespace Synth {

class RingGrower {
public:
  // Starts the worker. Without a thread to be had it makes nothing, and the engine's lines
  // stay held to their rings until its next set-up.
  RingGrower() noexcept;
  ~RingGrower(); // stops it and frees what it holds
  RingGrower(const RingGrower &) = delete;
  RingGrower &operator=(const RingGrower &) = delete;

  // Audio thread. The ring length (slots of 64 lines) wanted next; 0 when the live ring fits.
  void request(size_t length) noexcept;
  // Audio thread. When a ring of `length` is ready and the last one given back is gone, swaps
  // it with `live` (whose length is `liveLength`) and gives the old one back. True if swapped.
  bool exchange(SomeDSP::LargeBuffer &live, size_t &liveLength, size_t length) noexcept;
  // Audio thread. Gives back a ready ring of any other length than `length`.
  void discardOther(size_t length) noexcept;

  // Rings made since construction; for tests.
  size_t ringsMade() const noexcept { return made.load(std::memory_order_relaxed); }

private:
  struct Ring {
    SomeDSP::LargeBuffer buffer;
    size_t length = 0;
  };
  void run();

  std::atomic<size_t> wanted{0};
  std::atomic<Ring *> ready{nullptr};   // made by the worker, taken by the audio thread
  std::atomic<Ring *> retired{nullptr}; // given back by the audio thread, freed by the worker
  std::atomic<bool> stopping{false};
  std::atomic<size_t> made{0};
  std::thread worker;
};

} // namespace Synth
} // namespace Steinberg

// SPDX-License-Identifier: GPL-3.0-or-later
// The sound-producing core: note queue, held notes, one voice, output gain, 2x oversampling and
// the cross-fade that hides a voice restart. Everything but `setup` is real-time safe: no
// allocation, no lock, no I/O.
//
// The note queue and the held-note list have fixed capacities, allocated at construction.
// Beyond them nothing grows and no note-off is lost:
// - a note-on that finds the queue full is dropped;
// - a note-off that finds it full takes the place of the newest queued note-on; when the queue
//   holds only note-offs, every note is released at the end of the block instead;
// - a note-on that finds the held-note list full forgets the oldest held note (which then can
//   no longer take the voice back; its note-off finds nothing to remove).
#pragma once

#include "common/dsp/decimator.hpp"
#include "common/dsp/smoother.hpp"
#include "source/dsp/noteevent.hpp"
#include "source/dsp/voice.hpp"
#include "source/parameter.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Steinberg {
namespace Synth {

class SynthEngine {
public:
  static constexpr size_t noteEventCapacity = 2048; // per block
  static constexpr size_t heldNoteCapacity = 2048;
  // Host rates the engine runs at. Far below the minimum, a rate rounds to 0 in single
  // precision and the coefficient formulas divide by it; above the maximum the rings would be
  // sized absurdly. The processor refuses any other rate (NaN included).
  static constexpr double minSampleRate = 8000.0;
  static constexpr double maxSampleRate = 384000.0;
  static bool isSupportedSampleRate(double fs)
  {
    return fs >= minSampleRate && fs <= maxSampleRate;
  }

  GlobalParameter param; // the live store
  bool isReady = false;

  SynthEngine();

  void setup(double sampleRate);
  void reset() noexcept;
  void setParameters() noexcept;
  void pushNoteEvent(
    bool isNoteOn, int64_t frame, int32_t id, int32_t pitch, float tuning, float velocity) noexcept;
  void process(uint64_t frameCount, float *out0, float *out1) noexcept;

  // Read-only views for tests and the benchmark.
  const Voice &getVoice() const { return voice; }
  const std::vector<HeldNote> &getHeldNotes() const { return heldNotes; }
  const std::vector<NoteEvent> &getNoteEvents() const { return noteEvents; }
  const std::vector<float> &getTransitionBuffer() const { return transitionBuffer; }
  bool getIsTransitioning() const { return isTransitioning; }
  uint64_t getTransitionReadIndex() const { return transitionReadIndex; }
  uint64_t getTransitionEndIndex() const { return transitionEndIndex; }
  float getSampleRate() const { return sampleRate; }
  float getUpRate() const { return upRate; }
  const SomeDSP::SmootherCommon &getSmoother() const { return smoother; }
  const VelocityMap &getVelocityMap() const { return velocityMap; }
  size_t memoryBytes() const; // the engine object plus every buffer it owns

private:
  void handleEvent(const NoteEvent &event) noexcept;
  void noteOn(const NoteEvent &event) noexcept;
  void noteOff(const NoteEvent &event) noexcept;
  void releaseAll() noexcept;
  float gainRaw() const noexcept;
  void clearOutputState() noexcept;
  // Resting, nothing left to fade, a settled gain and a decimator at zero: a block without
  // events renders +0 throughout and changes no state.
  bool isSilentAtRest() const noexcept;

  std::vector<NoteEvent> noteEvents;
  std::vector<HeldNote> heldNotes;
  bool releaseAllPending = false; // a note-off found the queue full of note-offs
  float sampleRate = 44100.0f;
  float upRate = 88200.0f;
  VelocityMap velocityMap;
  SomeDSP::SmootherCommon smoother; // shared coefficient, one per engine
  VoiceSettings settings;           // the store's values for this block
  Voice voice;
  SomeDSP::Smoothed outputGain;
  float frame[2] = {0.0f, 0.0f};
  SomeDSP::HalfBandDecimator decimator;
  std::vector<float> transitionBuffer;
  bool isTransitioning = false;
  uint64_t transitionReadIndex = 0;
  uint64_t transitionEndIndex = 0;
};

} // namespace Synth
} // namespace Steinberg

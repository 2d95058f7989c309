// SPDX-License-Identifier: GPL-3.0-or-later
// The sound-producing core: note queue, held notes, one voice, output gain, 2x oversampling and
// the cross-fade that hides a voice restart. Everything but `setup` and `fitRings` is real-time
// safe: no allocation, no lock, no I/O.
//
// Note-ons cost the voice a new matrix and, with reset at note-on, 5 ms of the old note
// rendered ahead, so the note-on work of a block is bounded whatever the host sends:
// - a block with at most `fewNoteOns` note-ons starts the voice on each in turn, also when they
//   share a frame (a chord a host put on one frame): each draws its matrix and, with reset at
//   note-on, renders its transition, as if nothing were bounded;
// - past that, note-ons that share a frame start the voice once, with the last of them, and
//   the others are only held; a block with at most `fewNoteOnFrames` frames holding note-ons
//   starts the voice on each of them;
// - a block with more such frames (a storm) starts it on the last of them, and on each earlier
//   one that lies at least `stormSpacingSecond` before the next start; the note-ons between are
//   only held.
// So three note-ons on one frame start the voice once, with the third; two frames holding two
// note-ons each start it twice, with the second of each. The voice starts at most
// max(2, 1 + (frames - 1) / spacing) times per block, each start with at most one transition.
// Every note-on is held and every note-off handled as always: the newest held note sounds at
// the end of every block, a held note that never sounded takes the voice over without an
// attack when the notes after it are released, and releasing the last held note releases the
// voice. Queueing an event, holding a note and releasing one take constant time.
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
#include "source/dsp/heldnotes.hpp"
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
  static constexpr size_t fewNoteOns = 2;             // each starts the voice, on one frame or not
  static constexpr size_t fewNoteOnFrames = 2;        // past fewNoteOns: each starts it once
  static constexpr double stormSpacingSecond = 0.012; // 83 attacks per second, past any roll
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

  // How the delay rings are sized: to the 4 s ceiling, or to what the store's patch can reach
  // (see DelayReach), by `setup` and `fitRings` on the main thread and, with a grower
  // attached, whenever the block's parameters ask for another length.
  //
  // A change on the audio thread that raises the reach past a ring holds that ring's lines to
  // its length: their delays stop at the ring's last slot, so they never read outside it, and
  // slots not yet written read as 0. The grower makes the new ring meanwhile; the engine swaps
  // it in only where the lines are cleared anyway (a restart, or while the voice rests), so
  // no block copies a ring. A smaller patch shrinks the rings the same way. Without a grower
  // the lines stay held until `fitRings` or `setup`.
  enum class RingSizing : uint8_t { ceiling, patchReach };
  void setRingSizing(RingSizing sizing) noexcept { ringSizing = sizing; }
  RingSizing getRingSizing() const noexcept { return ringSizing; }
  // The grower must outlive its use here; nullptr detaches it.
  void attachRingGrower(RingGrower *ringGrower) noexcept { grower = ringGrower; }

  void setup(double sampleRate);
  // Main thread, after the store changed (a state, a preset): with `patchReach`, sizes the rings
  // to the store's patch and resets the engine when their length changes. True when it did.
  // Throws std::bad_alloc as `setup` does, leaving the engine not ready.
  bool fitRings();
  // Longest delay target of the store's patch, in internal samples, at most the ceiling.
  double delayReach() const noexcept;
  void reset() noexcept;
  void setParameters() noexcept;
  void pushNoteEvent(bool isNoteOn, int64_t frame, int32_t id, int32_t pitch, float tuning,
                     float velocity) noexcept;
  void process(uint64_t frameCount, float *out0, float *out1) noexcept;
  // A note-off found the queue full of note-offs: every note is released at the block's end,
  // and no event pushed before then changes anything.
  bool releasesAllAtBlockEnd() const noexcept { return releaseAllPending; }

  // Read-only views for tests and the benchmark.
  const Voice &getVoice() const { return voice; }
  const HeldNoteList &getHeldNotes() const { return heldNotes; }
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

  // Work done for note-ons since construction: voice note-ons, and transitions rendered ahead.
  struct NoteWork {
    uint64_t voiceNoteOns = 0;
    uint64_t transitions = 0;
  };
  const NoteWork &getNoteWork() const { return noteWork; }
  int64_t getStormSpacingFrames() const { return stormSpacingFrames; } // host frames

private:
  void sortNoteEvents() noexcept;
  void planVoiceStarts() noexcept;
  void handleEvent(size_t index) noexcept;
  void noteOn(const NoteEvent &event, bool startsVoice) noexcept;
  void noteOff(const NoteEvent &event) noexcept;
  void releaseAll() noexcept;
  float gainRaw() const noexcept;
  void clearOutputState() noexcept;
  double ringReach() const noexcept; // what `setup` sizes the rings for
  // Audio thread: asks the grower for the block's ring length and, where `linesCleared`,
  // swaps in a ready one.
  void exchangeRings(bool linesCleared) noexcept;
  // Resting, nothing left to fade, a settled gain and a decimator at zero: a block without
  // events renders +0 throughout and changes no state.
  bool isSilentAtRest() const noexcept;

  std::vector<NoteEvent> noteEvents;
  std::vector<NoteEvent> sortScratch;
  std::vector<uint8_t> startsVoice; // per queued event, once sorted: this note-on starts the voice
  size_t queuedNoteOns = 0;
  size_t newestNoteOn = 0; // no note-on queued after this index
  HeldNoteList heldNotes{heldNoteCapacity};
  bool releaseAllPending = false; // a note-off found the queue full of note-offs
  int64_t stormSpacingFrames = 529;
  NoteWork noteWork;
  RingSizing ringSizing = RingSizing::ceiling;
  RingGrower *grower = nullptr;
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

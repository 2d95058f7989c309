// SPDX-License-Identifier: GPL-3.0-or-later
#include "synthengine.hpp"

#include "common/dsp/denormal.hpp"
#include "common/dsp/floatbits.hpp"
#include "common/dsp/stablesort.hpp"
#include "source/dsp/delayreach.hpp"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Synth {

using namespace ParameterID;

SynthEngine::SynthEngine() : voice(settings, smoother)
{
  noteEvents.reserve(noteEventCapacity);
  sortScratch.reserve(noteEventCapacity);
  startsVoice.reserve(noteEventCapacity);
}

float SynthEngine::gainRaw() const noexcept { return param.value[gain]->getFloat(); }

void SynthEngine::setup(double fs)
{
  // Callers pass supported rates; anything else is held to the nearest one (NaN: 44.1 kHz).
  if (std::isnan(fs)) fs = 44100.0;
  fs = std::clamp(fs, minSampleRate, maxSampleRate);

  isReady = false; // until every buffer is in place: a failed set-up leaves no half engine
  heldNotes.clear();

  sampleRate = float(fs);
  upRate = float(2.0 * fs);
  stormSpacingFrames = std::max<int64_t>(1, int64_t(std::lround(stormSpacingSecond * fs)));
  smoother.setRate(upRate);
  smoother.setTime(0.04f);

  transitionBuffer.assign(size_t(std::floor(0.005 * double(upRate))) + 1, 0.0f);
  transitionBuffer.shrink_to_fit();

  readVoiceSettings(param, settings);
  voice.setup(upRate, ringReach());
  outputGain.reset(gainRaw());
  voice.reset(upRate);
  clearOutputState();
  isReady = true;
}

namespace {
double reachOf(const VoiceSettings &settings, float upRate) noexcept
{
  // The longest delay a 4 s ring holds: its length less one.
  const double ceiling = std::floor(double(upRate) * double(Voice::maxDelaySecond)) + 1.0;
  return DelayReach::samples(settings, upRate, ceiling);
}
} // namespace

double SynthEngine::delayReach() const noexcept
{
  VoiceSettings now;
  readVoiceSettings(param, now);
  return reachOf(now, upRate);
}

double SynthEngine::ringReach() const noexcept
{
  return ringSizing == RingSizing::patchReach ? delayReach() : 1e300;
}

void SynthEngine::exchangeRings(bool linesCleared) noexcept
{
  if (!grower || ringSizing != RingSizing::patchReach || !isReady) return;
  const size_t wanted =
    FeedbackDelayNetwork::ringLengthFor(upRate, Voice::maxDelaySecond, reachOf(settings, upRate));
  if (wanted == voice.fdn.ringLength()) {
    grower->request(0);
    grower->discardOther(0);
    return;
  }
  grower->request(wanted);
  grower->discardOther(wanted);
  if (linesCleared) voice.fdn.takeRing(*grower, wanted);
}

bool SynthEngine::fitRings()
{
  const size_t wanted =
    FeedbackDelayNetwork::ringLengthFor(upRate, Voice::maxDelaySecond, ringReach());
  if (isReady && wanted == voice.fdn.ringLength()) return false;
  isReady = false;
  voice.setupRings(upRate, ringReach());
  reset();
  isReady = true;
  return true;
}

void SynthEngine::clearOutputState() noexcept
{
  decimator.clear();
  std::fill(transitionBuffer.begin(), transitionBuffer.end(), 0.0f);
  isTransitioning = false;
  transitionReadIndex = 0;
  transitionEndIndex = 0;
}

void SynthEngine::reset() noexcept
{
  outputGain.reset(gainRaw());
  readVoiceSettings(param, settings);
  voice.reset(upRate);
  clearOutputState();
}

void SynthEngine::setParameters() noexcept
{
  outputGain.push(gainRaw());
  // Read even while the voice rests: its next note-on starts from these values.
  readVoiceSettings(param, settings);
  if (voice.state != Voice::resting) voice.setParameters(upRate);
  // A resting voice's lines are cleared at its next note-on, which always restarts it.
  exchangeRings(voice.state == Voice::resting);
}

void SynthEngine::pushNoteEvent(bool isNoteOn, int64_t frame, int32_t id, int32_t pitch,
                                float tuning, float velocity) noexcept
{
  // Cents from the host: anything non-finite is no detune, and the range is bounded so the
  // pitch stays a plain number (the voice bounds the frequency).
  if (!(std::fabs(tuning) <= 1e6f))
    tuning = std::isnan(tuning) ? 0.0f : std::copysign(1e6f, tuning);
  NoteEvent event;
  event.isNoteOn = isNoteOn;
  event.frame = frame;
  event.id = id;
  event.pitch = isNoteOn ? pitch : 0;
  event.tuning = isNoteOn ? tuning : 0.0f;
  event.velocity = isNoteOn ? velocityMap.map(velocity) : 0.0f;

  if (noteEvents.size() < noteEventCapacity) {
    if (isNoteOn) {
      ++queuedNoteOns;
      newestNoteOn = noteEvents.size();
    }
    noteEvents.push_back(event);
    return;
  }
  if (isNoteOn) return; // a note never started cannot hang
  if (queuedNoteOns == 0) {
    releaseAllPending = true;
    return;
  }
  // Only note-offs lie after the newest note-on, and a full queue takes no new note-on, so the
  // search only ever moves down: constant time per event over a block.
  while (!noteEvents[newestNoteOn].isNoteOn) --newestNoteOn;
  noteEvents[newestNoteOn] = event;
  --queuedNoteOns;
}

size_t SynthEngine::memoryBytes() const
{
  return sizeof(*this) + voice.bufferBytes() + transitionBuffer.capacity() * sizeof(float)
    + (noteEvents.capacity() + sortScratch.capacity()) * sizeof(NoteEvent) + startsVoice.capacity()
    + heldNotes.memoryBytes();
}

void SynthEngine::noteOn(const NoteEvent &event, bool startsVoice) noexcept
{
  const float notePitch = float(event.pitch) + event.tuning / 100.0f;
  if (!startsVoice) {
    heldNotes.push({event.id, notePitch, event.velocity});
    return;
  }

  ++noteWork.voiceNoteOns;
  if (settings.resetAtNoteOn && voice.state != Voice::resting) {
    ++noteWork.transitions;
    // Render the old note ahead, fading it out, and play it under the restarted voice.
    const size_t length = transitionBuffer.size();
    isTransitioning = true;
    transitionEndIndex = transitionReadIndex == 0 ? length - 1 : transitionReadIndex - 1;
    for (size_t n = 0; n < length; ++n) {
      const float s = voice.process(upRate);
      transitionBuffer[(size_t(transitionReadIndex) + n) % length] +=
        (1.0f - float(n) / float(length)) * s;
    }
  }

  // A restart clears the lines: the moment to swap in a ring of another length.
  if (settings.resetAtNoteOn || voice.state == Voice::resting) exchangeRings(true);
  voice.noteOn(event.id, notePitch, event.velocity, upRate);
  heldNotes.push({event.id, notePitch, event.velocity});
}

void SynthEngine::noteOff(const NoteEvent &event) noexcept
{
  if (!heldNotes.removeFirst(event.id)) return;
  if (event.id != voice.noteId) return;

  if (heldNotes.empty()) {
    if (voice.state != Voice::resting) voice.release(upRate);
    return;
  }
  // The newest still-held note takes the voice over, without a new attack.
  const HeldNote &next = heldNotes.back();
  voice.noteId = next.id;
  voice.velocity = next.velocity;
  voice.pitchRatio.target = voice.pitchToRatio(next.pitch);
}

void SynthEngine::releaseAll() noexcept
{
  heldNotes.clear();
  if (voice.state != Voice::resting) voice.release(upRate);
}

void SynthEngine::handleEvent(size_t index) noexcept
{
  const NoteEvent &event = noteEvents[index];
  if (event.isNoteOn) noteOn(event, startsVoice[index] != 0);
  else noteOff(event);
}

// Stable by frame, so events of one frame keep their queue order. Hosts deliver sorted events,
// which costs one pass; anything else a merge sort in the preallocated scratch.
void SynthEngine::sortNoteEvents() noexcept
{
  auto byFrame = [](const NoteEvent &a, const NoteEvent &b) { return a.frame < b.frame; };
  if (std::is_sorted(noteEvents.begin(), noteEvents.end(), byFrame)) return;
  sortScratch.resize(noteEvents.size()); // within the reserved capacity
  SomeDSP::stableSortWithScratch(noteEvents.data(), sortScratch.data(), noteEvents.size(), byFrame);
}

// Which queued note-ons start the voice (see the header); the queue is sorted by frame.
void SynthEngine::planVoiceStarts() noexcept
{
  enum : uint8_t { heldOnly, lastOfItsFrame, spacedStart, earlierOfItsFrame };
  const size_t n = noteEvents.size();
  startsVoice.assign(n, heldOnly); // within the reserved capacity
  // From the back, frame by frame: the last note-on of each, and whether it lies far enough
  // before the next start to be one.
  size_t noteOns = 0;
  size_t noteOnFrames = 0;
  bool started = false;
  int64_t nextStart = 0;
  for (size_t end = n; end > 0;) {
    const int64_t frame = noteEvents[end - 1].frame;
    size_t begin = end;
    size_t lastOn = n;
    while (begin > 0 && noteEvents[begin - 1].frame == frame) {
      --begin;
      if (!noteEvents[begin].isNoteOn) continue;
      ++noteOns;
      if (lastOn == n) lastOn = begin;
      else startsVoice[begin] = earlierOfItsFrame;
    }
    end = begin;
    if (lastOn == n) continue;
    ++noteOnFrames;
    startsVoice[lastOn] = lastOfItsFrame;
    if (!started || frame <= nextStart - stormSpacingFrames) {
      startsVoice[lastOn] = spacedStart;
      started = true;
      nextStart = frame;
    }
  }
  // A few note-ons each start, on one frame or not; a few frames each start once, however close.
  const bool fewOns = noteOns <= fewNoteOns;
  const bool fewFrames = noteOnFrames <= fewNoteOnFrames;
  for (auto &s : startsVoice)
    s = s == spacedStart || (fewFrames && s == lastOfItsFrame) || (fewOns && s != heldOnly);
}

bool SynthEngine::isSilentAtRest() const noexcept
{
  if (voice.state != Voice::resting || isTransitioning) return false;
  // The gain stands still (its next step changes no bit) and a silent frame times it is +0.
  const float g = outputGain.value;
  const float next = g + smoother.kp * (outputGain.target - g);
  return SomeDSP::sameBits(g, next) && SomeDSP::bitsOf(0.0f * g) == 0 && decimator.isClear();
}

void SynthEngine::process(uint64_t frameCount, float *out0, float *out1) noexcept
{
  SomeDSP::ScopedNoDenormals noDenormals;

  smoother.setTime(param.value[commonSmoothingTimeSecond]->getFloat());

  // Every queued event is handled in this block: frames before 0 at frame 0, frames past the
  // end at the last frame, and in a block of 0 frames all of them at once. The queue is
  // therefore empty after every call and can never grow without bound.
  const int64_t lastFrame =
    frameCount == 0 ? 0 : int64_t(std::min<uint64_t>(frameCount - 1, INT64_MAX));
  for (auto &event : noteEvents) event.frame = std::clamp<int64_t>(event.frame, 0, lastFrame);
  sortNoteEvents();
  planVoiceStarts();

  if (frameCount > 0 && noteEvents.empty() && isSilentAtRest()) {
    // Every frame would be +0 and leave all state as it is.
    frame[0] = frame[1] = 0.0f;
    if (out0) std::fill(out0, out0 + frameCount, 0.0f);
    if (out1) std::fill(out1, out1 + frameCount, 0.0f);
    return;
  }

  size_t nextEvent = 0;
  if (frameCount == 0) {
    for (; nextEvent < noteEvents.size(); ++nextEvent) handleEvent(nextEvent);
  }

  const size_t transitionLength = transitionBuffer.size();
  for (uint64_t i = 0; i < frameCount; ++i) {
    while (nextEvent < noteEvents.size() && uint64_t(noteEvents[nextEvent].frame) == i) {
      handleEvent(nextEvent);
      ++nextEvent;
    }

    frame[0] = frame[1] = 0.0f;
    for (size_t k = 0; k < 2; ++k) {
      if (voice.state != Voice::resting) frame[k] = voice.process(upRate);
      if (isTransitioning) {
        frame[k] += transitionBuffer[size_t(transitionReadIndex)];
        transitionBuffer[size_t(transitionReadIndex)] = 0.0f;
        transitionReadIndex = (transitionReadIndex + 1) % transitionLength;
        if (transitionReadIndex == transitionEndIndex) isTransitioning = false;
      }
      frame[k] *= outputGain.process(smoother.kp);
    }
    const float y = decimator.process(frame[0], frame[1]);
    if (out0) out0[i] = y;
    if (out1) out1[i] = y;
  }
  noteEvents.clear();
  queuedNoteOns = 0;
  newestNoteOn = 0;
  if (releaseAllPending) {
    releaseAllPending = false;
    releaseAll();
  }
}

} // namespace Synth
} // namespace Steinberg

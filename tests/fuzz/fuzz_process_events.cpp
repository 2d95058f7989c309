// SPDX-License-Identifier: GPL-3.0-or-later
// A structure-aware stream into process: the input is read as a sequence of blocks, each with
// a size of 0..4096 frames, note and other events (any offset, id, pitch, velocity, tuning)
// and parameter queues (any id, any value bits, several points), with set-up, activation and
// state calls between blocks. Every block is finite and every stored value stays in range.
#include "fuzzplugin.hpp"

#include "host/eventlist.hpp"
#include "host/parameterchanges.hpp"

#include <fuzzer/FuzzedDataProvider.h>

using namespace VantrelFuzz;

namespace {
// Turns the fuzzer's bytes into a session with a running processor. Each pass of the loop fills
// the event list and the parameter changes, renders one block, checks the output and the stored
// values, and may then restart or set up the processor again. The processor, buffers and lists are
// static, so the processor's state carries over from one input to the next, while both lists are
// cleared for each block.
constexpr int32 maxBlock = 4096;
constexpr int32 framesPerInput = 2 * maxBlock; // bounds the time one input takes

// Mixes four sources so that ordinary and extreme values both turn up often: 0..1, any finite
// number, a short list of special values, and raw bits, which can also form NaN or infinity.
double anyDouble(FuzzedDataProvider &in)
{
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeProbability<double>();
    case 1: return in.ConsumeFloatingPoint<double>();
    case 2: {
      const double special[] = {0.0, 1.0, -0.0, 1e-310, std::nan(""), HUGE_VAL, -HUGE_VAL};
      return special[in.ConsumeIntegralInRange<size_t>(0, std::size(special) - 1)];
    }
    default: {
      uint64_t bits = in.ConsumeIntegral<uint64_t>();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
  }
}

float anyFloat(FuzzedDataProvider &in)
{
  // The four bytes are read before the choice is made, so they are used up even when the 0..1
  // branch is taken.
  uint32_t bits = in.ConsumeIntegral<uint32_t>();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return in.ConsumeBool() ? f : float(in.ConsumeProbability<double>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static Synth::PlugProcessor *processor = startedProcessor(8000.0, maxBlock);
  static std::vector<float> left(maxBlock), right(maxBlock);
  static Vantrel::Host::EventList events(2048);
  static Vantrel::Host::ParameterChanges changes(512, 8);

  FuzzedDataProvider in(data, size);
  int32 framesLeft = framesPerInput;
  while (in.remaining_bytes() > 0 && framesLeft > 0) {
    const int32 frames = std::min(framesLeft, in.ConsumeIntegralInRange<int32>(0, maxBlock));
    // An empty block still costs one frame of the budget, so a run of them also brings the loop to
    // an end.
    framesLeft -= std::max(frames, int32(1));

    events.clear();
    const int eventCount = in.ConsumeIntegralInRange<int>(0, 64);
    // Once the bytes run out the provider returns only fixed values, so further events would add
    // nothing new.
    for (int e = 0; e < eventCount && in.remaining_bytes() > 0; ++e) {
      Vst::Event ev{};
      const int kind = in.ConsumeIntegralInRange<int>(0, 2);
      ev.type = kind == 0 ? Vst::Event::kNoteOnEvent
        : kind == 1       ? Vst::Event::kNoteOffEvent
                          : in.ConsumeIntegralInRange<uint16>(2, 10);
      // Half of the offsets lie inside the block; the others may be negative or far past its end.
      // For an empty block max(frames, 1) - 1 gives 0, since a range of 0..-1 would make the
      // provider abort.
      ev.sampleOffset = in.ConsumeBool()
        ? in.ConsumeIntegralInRange<int32>(0, std::max(frames, 1) - 1)
        : in.ConsumeIntegral<int32>();
      const int16 pitch =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<int16>(0, 127) : in.ConsumeIntegral<int16>();
      // In VST 3 a note ID of -1 means that the note has none.
      const int32 noteId = in.ConsumeBool() ? -1 : in.ConsumeIntegral<int32>();
      if (ev.type == Vst::Event::kNoteOnEvent) {
        ev.noteOn.pitch = pitch;
        ev.noteOn.noteId = noteId;
        ev.noteOn.velocity = anyFloat(in);
        ev.noteOn.tuning = anyFloat(in);
      } else if (ev.type == Vst::Event::kNoteOffEvent) {
        ev.noteOff.pitch = pitch;
        ev.noteOff.noteId = noteId;
        ev.noteOff.velocity = anyFloat(in);
      }
      events.addEvent(ev);
    }

    changes.clear();
    const int queueCount = in.ConsumeIntegralInRange<int>(0, 16);
    for (int q = 0; q < queueCount && in.remaining_bytes() > 0; ++q) {
      const Vst::ParamID id =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32>(0, 448) : in.ConsumeIntegral<uint32>();
      // Each point draws its own offset, from just before the block to just past the largest one,
      // so points may be out of order or share an offset.
      const int points = in.ConsumeIntegralInRange<int>(1, 4);
      for (int p = 0; p < points; ++p)
        changes.add(id, anyDouble(in), in.ConsumeIntegralInRange<int32>(-2, maxBlock + 2));
    }

    processBlock(*processor, frames, left.data(), right.data(), &events, &changes);
    expectInRange(processor->dsp.param);

    // Only 3 of the 16 values act, so most blocks follow the previous one without interruption.
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
      case 0:
        processor->setActive(false);
        processor->setActive(true);
        break;
      case 1:
        processor->setProcessing(false);
        processor->setProcessing(true);
        break;
      case 2: {
        const double rates[] = {8000.0, 11025.0, 1e-40, std::nan(""), 7999.0, 1e9};
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock,
                                rates[in.ConsumeIntegralInRange<size_t>(0, std::size(rates) - 1)]};
        // The result is not checked: a rate may be refused or accepted, and the blocks that follow
        // must pass the same checks either way.
        processor->setupProcessing(setup);
        break;
      }
      default: break;
    }
  }
  return 0;
}

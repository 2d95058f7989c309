// SPDX-License-Identifier: GPL-3.0-or-later
// State blobs into the processor's setState. A refused blob changes nothing; an accepted one
// leaves every value in range; the next block stays finite; getState gives the designed size.
#include "fuzzplugin.hpp"

#include "host/eventlist.hpp"

using namespace VantrelFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static Synth::PlugProcessor *processor = startedProcessor();
  static std::vector<float> left(64), right(64);
  static Vantrel::Host::EventList events(4);

  const auto before = rawValues(processor->dsp.param);
  const tresult result = processor->setState(streamOf(data, size));
  if (result != kResultOk) {
    if (result != kResultFalse) finding("unexpected result", result);
    if (rawValues(processor->dsp.param) != before) finding("refused blob changed values");
  }
  expectInRange(processor->dsp.param);

  auto saved = owned(new MemoryStream());
  if (processor->getState(saved) != kResultOk) finding("getState failed");
  if (saved->getSize() != int64(Synth::stateBlobBytes))
    finding("saved state size", long(saved->getSize()));

  Vst::Event on{};
  on.type = Vst::Event::kNoteOnEvent;
  on.noteOn.pitch = int16(size % 128);
  on.noteOn.velocity = 1.0f;
  on.noteOn.noteId = -1;
  events.clear();
  events.addEvent(on);
  processBlock(*processor, 64, left.data(), right.data(), &events);
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A structure-aware stream into the LV2 face's run: blocks of 0..4096 frames with any wiring
// (each output, the MIDI input and control ports connected or not), control values of any bits,
// and an atom sequence built event by event (any frame, type and stated size; bodies of MIDI
// or of anything) or taken as raw bytes, whose events may reach past the size it states. The
// sequence lies in a buffer of exactly its size, so the address sanitizer sees any read beyond
// it. Every connected output stays finite, and every saved value stays in range.
#include "fuzzlv2.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>

using namespace VantrelFuzz;

namespace {
constexpr uint32_t maxBlock = 4096;
constexpr uint32_t framesPerInput = 2 * maxBlock; // bounds the time one input takes

void put(std::vector<uint8_t> &bytes, size_t at, const void *data, size_t size)
{
  if (bytes.size() < at + size) bytes.resize(at + size, 0);
  std::memcpy(bytes.data() + at, data, size);
}

int64_t anyFrame(FuzzedDataProvider &in, uint32_t frames)
{
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegral<int64_t>();
    case 1: return in.ConsumeIntegralInRange<int64_t>(-2, int64_t(frames) + 2);
    default: return in.ConsumeIntegralInRange<int64_t>(0, std::max<int64_t>(frames, 1) - 1);
  }
}

// MIDI as a host may send it: mostly whole messages of the kinds the face reads.
std::vector<uint8_t> anyMidi(FuzzedDataProvider &in)
{
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
    return in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 12));
  const uint8_t status[] = {0x80, 0x90, 0xb0, 0xe0, 0xa0, 0xc0, 0xf0};
  const uint8_t channel = in.ConsumeIntegralInRange<uint8_t>(0, 15);
  const uint8_t kind = status[in.ConsumeIntegralInRange<size_t>(0, std::size(status) - 1)];
  uint8_t number = in.ConsumeIntegralInRange<uint8_t>(0, 127);
  if (kind == 0xb0 && in.ConsumeBool()) {
    const uint8_t modes[] = {7, 11, 120, 123};
    number = modes[in.ConsumeIntegralInRange<size_t>(0, std::size(modes) - 1)];
  }
  return {uint8_t(kind | channel), number, in.ConsumeIntegralInRange<uint8_t>(0, 127)};
}

// A sequence's bytes, its header first; the size it states is bounded by the bytes only.
std::vector<uint8_t> anySequence(FuzzedDataProvider &in, const Plugin &plugin, uint32_t frames)
{
  std::vector<uint8_t> bytes(sizeof(LV2_Atom_Sequence), 0);
  put(bytes, 4, &plugin.sequenceType, 4);
  if (in.ConsumeIntegralInRange<int>(0, 5) == 0) {
    // Raw bytes after the header: anything at all as events.
    const auto raw = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 512));
    bytes.insert(bytes.end(), raw.begin(), raw.end());
  } else {
    const int count = in.ConsumeIntegralInRange<int>(0, in.ConsumeBool() ? 600 : 24);
    for (int e = 0; e < count && in.remaining_bytes() > 0; ++e) {
      const size_t at = bytes.size();
      const int64_t time = anyFrame(in, frames);
      const bool midi = in.ConsumeIntegralInRange<int>(0, 9) != 0;
      const uint32_t type = midi ? plugin.midiEvent : in.ConsumeIntegralInRange<uint32_t>(0, 6);
      const auto body =
        midi ? anyMidi(in) : in.ConsumeBytes<uint8_t>(in.ConsumeIntegral<uint8_t>());
      uint32_t size = uint32_t(body.size());
      if (in.ConsumeIntegralInRange<int>(0, 15) == 0) size = in.ConsumeIntegral<uint32_t>();
      put(bytes, at, &time, 8);
      put(bytes, at + 8, &size, 4);
      put(bytes, at + 12, &type, 4);
      if (!body.empty()) put(bytes, at + 16, body.data(), body.size());
      // Padded to 8 but for the last event, whose padding a host need not give.
      bytes.resize(at + 16 + (body.size() + 7) / 8 * 8, 0);
    }
  }
  // The stated size may end anywhere within the bytes, mid-event too; mostly the buffer ends
  // there as well, as a host's sequence ends where its memory does.
  uint32_t stated = uint32_t(bytes.size() - sizeof(LV2_Atom));
  if (in.ConsumeIntegralInRange<int>(0, 3) == 0)
    stated = in.ConsumeIntegralInRange<uint32_t>(0, stated);
  if (in.ConsumeIntegralInRange<int>(0, 3) != 0)
    bytes.resize(std::max(sizeof(LV2_Atom_Sequence), sizeof(LV2_Atom) + stated));
  put(bytes, 0, &stated, 4);
  return bytes;
}

float anyFloat(FuzzedDataProvider &in)
{
  const uint32_t bits = in.ConsumeIntegral<uint32_t>();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static Plugin *plugin = new Plugin(8000.0);
  static std::vector<float> left(maxBlock), right(maxBlock);

  FuzzedDataProvider in(data, size);
  uint32_t framesLeft = framesPerInput;
  while (in.remaining_bytes() > 0 && framesLeft > 0) {
    const uint32_t frames = std::min(framesLeft, in.ConsumeIntegralInRange<uint32_t>(0, maxBlock));
    framesLeft -= std::max(frames, 1u);

    const int changes = in.ConsumeIntegralInRange<int>(0, 8);
    for (int c = 0; c < changes; ++c) {
      const auto id = in.ConsumeIntegralInRange<uint32_t>(1, Lv2::controlPortCount - 1);
      plugin->controls[id] = anyFloat(in);
    }
    plugin->controls[0] = 0.0f; // the bypass off, so the engine renders
    // Now and then a port connected elsewhere or not at all, or a port the plug-in has not.
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
      const auto id = in.ConsumeIntegralInRange<uint32_t>(0, Lv2::portCount + 2);
      if (id < Lv2::controlPortCount || id >= Lv2::portCount)
        plugin->connect(id,
                        in.ConsumeBool() ? nullptr : &plugin->controls[id % Lv2::controlPortCount]);
    }

    // A buffer of exactly the sequence's bytes (operator new aligns it to 8, as hosts do).
    std::vector<uint8_t> sequence = anySequence(in, *plugin, frames);
    const bool midiIn = in.ConsumeIntegralInRange<int>(0, 15) != 0;
    plugin->connect(Lv2::midiInPort, midiIn ? sequence.data() : nullptr);

    float *l = in.ConsumeIntegralInRange<int>(0, 7) != 0 ? left.data() : nullptr;
    float *r = in.ConsumeIntegralInRange<int>(0, 7) != 0 ? right.data() : nullptr;
    plugin->connect(Lv2::leftOutPort, l);
    plugin->connect(Lv2::rightOutPort, r);
    plugin->run(frames);
    expectFinite(l, frames);
    expectFinite(r, frames);
    if (l && r && !std::equal(left.begin(), left.begin() + frames, right.begin()))
      finding("channels differ");
    plugin->connect(Lv2::midiInPort, nullptr); // the buffer goes

    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
      case 0:
        plugin->descriptor->deactivate(plugin->handle);
        plugin->descriptor->activate(plugin->handle);
        break;
      case 1: expectInRange(plugin->save()); break;
      default: break;
    }
  }
  expectInRange(plugin->save());
  return 0;
}

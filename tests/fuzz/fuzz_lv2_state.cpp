// SPDX-License-Identifier: GPL-3.0-or-later
// Properties into the LV2 face's state restore: the host's retrieve hands over the input's
// bytes as the plug-in's type, another or none, or no property at all (the first byte picks).
// Only a whole blob of the plug-in's type is taken, and exactly as the store reads it; anything
// else is refused with an error and leaves the saved state as it was. The next block stays
// finite and every saved value in range.
#include "fuzzlv2.hpp"

using namespace VantrelFuzz;

namespace {
struct Property {
  const uint8_t *data;
  size_t size;
  uint32_t type;
  bool present;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static Plugin *plugin = new Plugin(8000.0);
  static std::vector<float> left(64), right(64);
  static std::vector<uint64_t> sequence(8);
  if (size == 0) return 0;

  const uint8_t mode = data[0] % 4;
  Property property{data + 1, size - 1,
                    mode == 1     ? plugin->stateType
                      : mode == 2 ? plugin->urids.map("urn:vantrel-fuzz:other")
                                  : 0,
                    mode != 3};
  auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t *bytes, uint32_t *type,
                     uint32_t *flags) -> const void * {
    const auto &p = *static_cast<const Property *>(handle);
    if (!p.present) return nullptr;
    *bytes = p.size;
    *type = p.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    (void)key;
    return p.data; // never null: an empty property is there all the same
  };

  const auto before = plugin->save();
  const LV2_Feature *none[] = {nullptr};
  const LV2_State_Status status =
    plugin->state->restore(plugin->handle, retrieve, &property, 0, none);
  const bool whole = property.present && property.type == plugin->stateType
    && property.size == Steinberg::Synth::stateBlobBytes;
  const auto now = plugin->save();
  if (whole) {
    if (status != LV2_STATE_SUCCESS) finding("a whole blob refused", status);
    Steinberg::Synth::GlobalParameter store;
    StateBlob::read(property.data, property.size, store);
    StateBlob::Bytes expected;
    StateBlob::write(store, expected);
    if (now != expected) finding("a whole blob not taken as the store reads it");
  } else if (!property.present) {
    if (status != LV2_STATE_SUCCESS) finding("a state of ports alone refused", status);
    if (now != before) finding("a state of ports alone changed the blob");
  } else {
    const LV2_State_Status refusal =
      property.type == plugin->stateType ? LV2_STATE_ERR_UNKNOWN : LV2_STATE_ERR_BAD_TYPE;
    if (status != refusal) finding("unexpected status", status);
    if (now != before) finding("a refused property changed the blob");
  }
  expectInRange(now);

  // A block with a note: the ports are looked at again, and the sound stays finite.
  struct {
    LV2_Atom_Sequence sequence;
    LV2_Atom_Event event;
    uint8_t midi[8];
  } block{};
  block.sequence.atom.type = plugin->sequenceType;
  block.sequence.atom.size = uint32_t(sizeof(LV2_Atom_Sequence_Body) + sizeof(LV2_Atom_Event) + 8);
  block.event.body.type = plugin->midiEvent;
  block.event.body.size = 3;
  block.midi[0] = 0x90;
  block.midi[1] = uint8_t(size % 128);
  block.midi[2] = 100;
  std::memcpy(sequence.data(), &block, sizeof(block));
  plugin->connect(Lv2::midiInPort, sequence.data());
  plugin->connect(Lv2::leftOutPort, left.data());
  plugin->connect(Lv2::rightOutPort, right.data());
  plugin->run(64);
  expectFinite(left.data(), 64);
  expectFinite(right.data(), 64);
  expectInRange(plugin->save());
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the LV2 tests: the built bundle loaded through lilv, an instance driven as
// a host drives it, the state blob the plug-in holds, and the messages of its notify port.
#pragma once

#include "lv2/turtle.hpp"
#include "lv2host/lv2host.hpp"
#include "source/lv2/uris.hpp"
#include "source/stateblob.hpp"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef VANTREL_LV2_BUNDLE
  #error "VANTREL_LV2_BUNDLE must name the built Vantrel.lv2"
#endif

namespace VantrelTest {

namespace Lv2 = Steinberg::Synth::Lv2;
namespace StateBlob = Steinberg::Synth::StateBlob;
using Vantrel::Lv2Host::Instance;
using Vantrel::Lv2Host::World;

inline std::unique_ptr<World> loadLv2World()
{
  std::string error;
  auto world = World::load(VANTREL_LV2_BUNDLE, error);
  EXPECT_TRUE(world) << error;
  return world;
}

inline std::unique_ptr<Instance> createLv2(World &world, double rate = 48000.0,
                                           uint32_t block = 512)
{
  std::string error;
  auto instance = Instance::create(world, world.plugin(Lv2::pluginUri), rate, block, error);
  EXPECT_TRUE(instance) << error;
  return instance;
}

// The blob the plug-in would save now.
inline std::vector<char> lv2Blob(Instance &instance)
{
  const auto bytes = instance.savedProperty(Lv2::stateKeyUri);
  return std::vector<char>(bytes.begin(), bytes.end());
}

inline StateBlob::Bytes toBytes(const std::vector<char> &blob)
{
  StateBlob::Bytes out{};
  EXPECT_EQ(blob.size(), out.size());
  std::memcpy(out.data(), blob.data(), std::min(blob.size(), out.size()));
  return out;
}

// A state of the plug-in that holds `blob`, restored as a host restores one.
inline bool restoreBlob(Instance &instance, const std::vector<char> &blob)
{
  return instance.restoreState(
    Vantrel::Lv2::stateDescription("urn:vantrel-test:state", "", "", toBytes(blob)));
}

inline void midi(Instance &instance, uint32_t frame, std::initializer_list<uint8_t> bytes)
{
  const std::vector<uint8_t> b(bytes);
  EXPECT_TRUE(instance.midi(frame, b.data(), uint32_t(b.size())));
}

// A block of 0 frames as a host may run one (the host object skips them): the plug-in sees the
// MIDI queued so far, then the host clears it.
inline void runEmptyBlock(Instance &instance)
{
  lilv_instance_run(instance.raw(), 0);
  instance.run(0);
}

// An atom sequence written byte by byte, for hosts that break its rules: events out of time
// order, any frame, a body whose stated size reaches past the sequence.
class SequenceBytes {
public:
  explicit SequenceBytes(World &world) : midiType(world.urids().map(LV2_MIDI__MidiEvent))
  {
    bytes.resize(sizeof(LV2_Atom_Sequence));
    const uint32_t type = world.urids().map(LV2_ATOM__Sequence);
    std::memcpy(bytes.data() + 4, &type, 4);
    atomSize(uint32_t(sizeof(LV2_Atom_Sequence_Body)));
  }

  // An event of `body` (the whole of it stored) whose header states `statedSize` bytes.
  SequenceBytes &event(int64_t frames, std::vector<uint8_t> body, uint32_t statedSize)
  {
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(LV2_Atom_Event) + (body.size() + 7) / 8 * 8, 0);
    std::memcpy(bytes.data() + at, &frames, 8);
    std::memcpy(bytes.data() + at + 8, &statedSize, 4);
    std::memcpy(bytes.data() + at + 12, &midiType, 4);
    if (!body.empty()) std::memcpy(bytes.data() + at + 16, body.data(), body.size());
    atomSize(uint32_t(bytes.size() - sizeof(LV2_Atom)));
    return *this;
  }
  SequenceBytes &midi(int64_t frames, std::vector<uint8_t> body)
  {
    const auto size = uint32_t(body.size());
    return event(frames, std::move(body), size);
  }
  // The size the sequence states, from its body on.
  SequenceBytes &atomSize(uint32_t size)
  {
    std::memcpy(bytes.data(), &size, 4);
    return *this;
  }
  // The bytes kept, from the start: the sequence may state more than there are.
  SequenceBytes &keep(size_t size)
  {
    bytes.resize(size);
    return *this;
  }
  size_t size() const { return bytes.size(); }
  const std::vector<uint8_t> &data() const { return bytes; }

private:
  uint32_t midiType;
  std::vector<uint8_t> bytes;
};

// The port values a notify sequence tells, in order (a later message of a port overrides an
// earlier one in the map); a message that is not the plug-in's port values is a failure.
inline void readPortValues(World &world, const LV2_Atom_Sequence &events,
                           std::map<uint32_t, float> &values, size_t *messages = nullptr)
{
  auto &urids = world.urids();
  const uint32_t object = urids.map(LV2_ATOM__Object), vector = urids.map(LV2_ATOM__Vector);
  const uint32_t integer = urids.map(LV2_ATOM__Int), real = urids.map(LV2_ATOM__Float);
  LV2_ATOM_SEQUENCE_FOREACH(&events, ev)
  {
    ASSERT_EQ(ev->body.type, object);
    const auto *obj = reinterpret_cast<const LV2_Atom_Object *>(&ev->body);
    ASSERT_EQ(obj->body.otype, urids.map(Lv2::portValuesUri));
    const LV2_Atom *ports = nullptr, *given = nullptr;
    lv2_atom_object_get(obj, urids.map(Lv2::portIndicesKeyUri), &ports,
                        urids.map(Lv2::portValuesKeyUri), &given, 0);
    ASSERT_TRUE(ports && given);
    ASSERT_TRUE(ports->type == vector && given->type == vector);
    const auto *p = reinterpret_cast<const LV2_Atom_Vector *>(ports);
    const auto *v = reinterpret_cast<const LV2_Atom_Vector *>(given);
    ASSERT_TRUE(p->body.child_type == integer && v->body.child_type == real);
    ASSERT_EQ(p->atom.size, v->atom.size);
    const size_t n = (p->atom.size - sizeof(LV2_Atom_Vector_Body)) / sizeof(int32_t);
    ASSERT_LE(n, Lv2::portValuesPerMessage);
    const auto *index = reinterpret_cast<const int32_t *>(&p->body + 1);
    const auto *value = reinterpret_cast<const float *>(&v->body + 1);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_GE(index[i], 0);
      ASSERT_LT(uint32_t(index[i]), Lv2::controlPortCount);
      values[uint32_t(index[i])] = value[i];
    }
    if (messages) ++*messages;
  }
}

// One message as the plug-in writes it, for the panel's tests: an object of port values in
// 8-byte aligned storage. Its size in bytes is the atom's header and body.
inline std::vector<uint64_t> portValuesMessage(World &world, const std::vector<int32_t> &ports,
                                               const std::vector<float> &values)
{
  auto &urids = world.urids();
  std::vector<uint64_t> storage(64 + ports.size() + values.size());
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(
    &forge, const_cast<LV2_URID_Map *>(static_cast<const LV2_URID_Map *>(urids.mapFeatureData())));
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t *>(storage.data()),
                            storage.size() * sizeof(uint64_t));
  LV2_Atom_Forge_Frame frame;
  lv2_atom_forge_object(&forge, &frame, 0, urids.map(Lv2::portValuesUri));
  lv2_atom_forge_key(&forge, urids.map(Lv2::portIndicesKeyUri));
  lv2_atom_forge_vector(&forge, sizeof(int32_t), forge.Int, uint32_t(ports.size()), ports.data());
  lv2_atom_forge_key(&forge, urids.map(Lv2::portValuesKeyUri));
  lv2_atom_forge_vector(&forge, sizeof(float), forge.Float, uint32_t(values.size()), values.data());
  lv2_atom_forge_pop(&forge, &frame);
  return storage;
}

} // namespace VantrelTest

// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the LV2 tests: the built bundle loaded through lilv, an instance driven as
// a host drives it, and the state blob the plug-in holds.
#pragma once

#include "lv2/turtle.hpp"
#include "lv2host/lv2host.hpp"
#include "source/lv2/uris.hpp"
#include "source/stateblob.hpp"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>

#include <cstring>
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

} // namespace VantrelTest

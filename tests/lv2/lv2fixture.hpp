// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the LV2 tests: the built bundle loaded through lilv, an instance driven as
// a host drives it, and the state blob the plug-in holds.
#pragma once

#include "lv2/turtle.hpp"
#include "lv2host/lv2host.hpp"
#include "source/lv2/uris.hpp"
#include "source/stateblob.hpp"

#include <gtest/gtest.h>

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

} // namespace VantrelTest

// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the host tests: the built module loaded through its exports, one instance
// driven as a host drives it, and readers for the state blob.
#pragma once

#include "host/hostobject.hpp"
#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"
#include "source/parametertable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifndef VANTREL_PLUGIN_PATH
  #error "VANTREL_PLUGIN_PATH must name the built module"
#endif

namespace VantrelTest {

using namespace Steinberg;
using Vantrel::Host::PluginInstance;
using Vantrel::Host::PluginModule;

#ifndef VANTREL_MODULE_HAS_EDITOR
  #error "VANTREL_MODULE_HAS_EDITOR must say whether the module carries its editor"
#endif
// Whether the module under test was built with its editor.
constexpr bool moduleHasEditor = VANTREL_MODULE_HAS_EDITOR;

// The parameter list's size and the state blob's, as the module's own table has them.
constexpr int32 parameterCount = int32(Synth::parameterCount);
constexpr size_t blobSize = Synth::stateBlobBytes;

// ASCII text of a host string (the module's texts are all ASCII).
inline std::string text16(const Steinberg::char16 *s)
{
  std::string out;
  for (size_t i = 0; s[i] != 0; ++i) out.push_back(char(s[i]));
  return out;
}

inline std::unique_ptr<PluginModule> loadModule()
{
  std::string error;
  auto module = PluginModule::load(VANTREL_PLUGIN_PATH, error);
  EXPECT_TRUE(module) << error;
  return module;
}

inline std::unique_ptr<PluginInstance> createInstance(PluginModule &module)
{
  std::string error;
  auto instance = PluginInstance::create(module, error);
  EXPECT_TRUE(instance) << error;
  return instance;
}

// The blob's integer entries (4 bytes, raw); all others are 8-byte normalized doubles.
inline bool isIntegerEntry(uint32_t id)
{
  static const uint32_t ids[] = {0, 4, 5, 6, 7, 8, 11, 14, 30, 40, 302, 307, 436};
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

inline size_t blobOffset(uint32_t id)
{
  static const auto offsets = [] {
    std::vector<size_t> table(size_t(parameterCount) + 1, 0);
    for (uint32_t i = 0; i < uint32_t(parameterCount); ++i)
      table[i + 1] = table[i] + (isIntegerEntry(i) ? 4 : 8);
    return table;
  }();
  return offsets[id];
}

// Integer entries come back as their raw value, real ones as normalized.
inline double blobValue(const std::vector<char> &blob, uint32_t id)
{
  const size_t at = blobOffset(id);
  if (isIntegerEntry(id)) {
    uint32_t v = 0;
    std::memcpy(&v, blob.data() + at, 4);
    return double(v);
  }
  double v = 0;
  std::memcpy(&v, blob.data() + at, 8);
  return v;
}

inline void setBlobValue(std::vector<char> &blob, uint32_t id, double value)
{
  const size_t at = blobOffset(id);
  if (isIntegerEntry(id)) {
    const uint32_t v = uint32_t(value);
    std::memcpy(blob.data() + at, &v, 4);
  } else {
    std::memcpy(blob.data() + at, &value, 8);
  }
}

inline std::vector<char> stateOf(PluginInstance &instance)
{
  std::vector<char> blob;
  EXPECT_TRUE(instance.getState(blob));
  return blob;
}

// A host's stream that hands out at most `chunk` bytes per read, as an IBStream may. At the
// end a read gives 0 bytes with `endResult`.
class TrickleStream : public Vantrel::Host::OwnedObject<IBStream> {
public:
  TrickleStream(std::vector<char> bytes, int32 chunk, tresult endResult = kResultOk)
    : bytes(std::move(bytes)), chunk(chunk), endResult(endResult)
  {
  }
  tresult PLUGIN_API read(void *buffer, int32 numBytes, int32 *numBytesRead) override
  {
    const int64 left = int64(bytes.size()) - position;
    const int32 n = int32(std::max<int64>(0, std::min<int64>({numBytes, chunk, left})));
    if (n > 0) std::memcpy(buffer, bytes.data() + position, size_t(n));
    position += n;
    ++reads;
    if (numBytesRead) *numBytesRead = n;
    return n > 0 ? kResultOk : endResult;
  }
  tresult PLUGIN_API write(void *, int32, int32 *numBytesWritten) override
  {
    if (numBytesWritten) *numBytesWritten = 0;
    return kResultFalse;
  }
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64 *result) override
  {
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : int64(bytes.size());
    if (base + pos < 0 || base + pos > int64(bytes.size())) return kResultFalse;
    position = base + pos;
    if (result) *result = position;
    return kResultOk;
  }
  tresult PLUGIN_API tell(int64 *pos) override
  {
    if (pos) *pos = position;
    return kResultOk;
  }
  int reads = 0;

private:
  std::vector<char> bytes;
  int32 chunk;
  tresult endResult;
  int64 position = 0;
};

struct Signal {
  double peak = 0;
  double sumSquares = 0;
  size_t samples = 0;
  bool finite = true;
  void add(const float *x, int32 n)
  {
    for (int32 i = 0; i < n; ++i) {
      if (!std::isfinite(x[i])) finite = false;
      peak = std::max(peak, double(std::fabs(x[i])));
      sumSquares += double(x[i]) * double(x[i]);
    }
    samples += size_t(n);
  }
  double rms() const { return samples ? std::sqrt(sumSquares / double(samples)) : 0.0; }
};

// Renders `blocks` blocks of `blockSize`, collecting the left channel (and checking both
// channels agree, as the instrument writes one mono signal to both).
inline Signal renderBlocks(PluginInstance &instance, int blocks, int32 blockSize,
                           std::vector<float> *keep = nullptr)
{
  Signal s;
  for (int b = 0; b < blocks; ++b) {
    EXPECT_EQ(instance.process(blockSize), kResultOk);
    s.add(instance.left(), blockSize);
    if (keep) keep->insert(keep->end(), instance.left(), instance.left() + blockSize);
    EXPECT_EQ(0, std::memcmp(instance.left(), instance.right(), sizeof(float) * size_t(blockSize)));
  }
  return s;
}

// One module and one started instance for a test.
class HostTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    module = loadModule();
    ASSERT_TRUE(module);
    instance = createInstance(*module);
    ASSERT_TRUE(instance);
  }
  void TearDown() override
  {
    instance.reset();
    module.reset();
  }
  void start(double rate = 48000.0, int32 block = 512)
  {
    ASSERT_EQ(instance->start(rate, block), kResultOk);
  }

  std::unique_ptr<PluginModule> module;
  std::unique_ptr<PluginInstance> instance;
};

} // namespace VantrelTest

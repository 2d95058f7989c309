// SPDX-License-Identifier: GPL-3.0-or-later
// Every factory preset, through the real module: its file holds exactly the state its source
// text describes, it loads into processor and controller, the state read back is the file's,
// and it responds to velocity.
#include "factorypresets.hpp"
#include "hostfixture.hpp"

#include "host/classid.hpp"
#include "measure/analysis.hpp"
#include "measure/noterender.hpp"

#include "source/parametertable.hpp"

#include "public.sdk/source/vst/vstpresetfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace VantrelTest {
namespace {

namespace fs = std::filesystem;
using Vantrel::Measure::Note;

// The source's settings as (identifier, value as the panel shows it), read plainly here so the
// check does not go through the preset compiler's own parser.
std::vector<std::pair<std::string, double>> sourceSettings(const fs::path &path)
{
  std::ifstream in(path);
  std::vector<std::pair<std::string, double>> settings;
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    const auto colon = line.find(':');
    if (line.empty() || line[0] == '#' || eq == std::string::npos || colon < eq)
      continue; // `key: value` lines, a signature's ">=" too
    std::istringstream name(line.substr(0, eq));
    std::string id;
    name >> id;
    settings.push_back({id, std::strtod(line.c_str() + eq + 1, nullptr)}); // "-inf" too
  }
  return settings;
}

std::vector<char> componentChunk(const fs::path &path)
{
  IPtr<IBStream> stream = owned(Vst::FileStream::open(path.string().c_str(), "rb"));
  std::vector<char> bytes;
  if (!stream) return bytes;
  Vst::PresetFile file(stream);
  if (!file.readChunkList() || !file.seekToComponentState()) return bytes;
  const Vst::PresetFile::Entry *entry = file.getEntry(Vst::kComponentState);
  bytes.resize(size_t(entry->size));
  int32 read = 0;
  stream->read(bytes.data(), int32(bytes.size()), &read);
  bytes.resize(size_t(read));
  return bytes;
}

class FactoryPresetTest : public ::testing::TestWithParam<FactoryPreset> {
protected:
  void SetUp() override
  {
    module = loadModule();
    ASSERT_TRUE(module);
    classId = Vantrel::Host::processorClassUid(module->factory());
    ASSERT_TRUE(classId.isValid());
  }

  std::unique_ptr<PluginInstance> loaded()
  {
    auto instance = createInstance(*module);
    std::string error;
    EXPECT_TRUE(Vantrel::Measure::loadPreset(*instance, classId, GetParam().file.string(), error))
      << error;
    return instance;
  }

  std::unique_ptr<PluginModule> module;
  FUID classId;
};

TEST(FactoryPresets, EverySourceIsBuiltAndTheSetIsLargeEnough)
{
  const auto presets = factoryPresets();
  EXPECT_GE(presets.size(), 24u);
  size_t built = 0;
  for (const auto &p : presets) {
    EXPECT_TRUE(fs::is_regular_file(p.file)) << p.file;
    built += fs::is_regular_file(p.file);
  }
  size_t files = 0;
  for (const auto &f : fs::directory_iterator(VANTREL_PRESET_DIR))
    files += f.path().extension() == ".vstpreset";
  EXPECT_EQ(files, built) << "a built preset without a source";
}

TEST_P(FactoryPresetTest, FileHoldsTheStateItsSourceDescribes)
{
  // The source applied as a host would: each panel value converted to the normalized value the
  // panel's knob would send, set on the controller and delivered to the processor.
  auto expected = createInstance(*module);
  auto *controller = expected->controller();
  const auto settings = sourceSettings(GetParam().source);
  ASSERT_FALSE(settings.empty());
  for (const auto &[name, value] : settings) {
    const Vst::ParamID id = Synth::parameterIdOf(name);
    ASSERT_LT(int32(id), controller->getParameterCount()) << name;
    ASSERT_TRUE(expected->setParameter(id, Synth::normalizedFromPanel(id, value)));
  }
  ASSERT_EQ(expected->start(48000.0, 64), kResultOk);
  ASSERT_EQ(expected->process(64), kResultOk);
  std::vector<char> blob;
  ASSERT_TRUE(expected->getState(blob));
  ASSERT_EQ(blob.size(), blobSize);

  const auto chunk = componentChunk(GetParam().file);
  ASSERT_EQ(chunk.size(), blobSize);
  EXPECT_TRUE(chunk == blob) << "the file's state differs from its source";

  // Loading gives the controller the source's values and the processor the file's chunk.
  auto instance = loaded();
  for (int32 id = 0; id < controller->getParameterCount(); ++id)
    EXPECT_DOUBLE_EQ(instance->controller()->getParamNormalized(Vst::ParamID(id)),
                     controller->getParamNormalized(Vst::ParamID(id)))
      << Synth::parameterIdentifier(uint32_t(id));
  std::vector<char> state;
  ASSERT_TRUE(instance->getState(state));
  EXPECT_TRUE(state == chunk) << "getState after loading differs from the file";
}

// A loaded preset reads in the host as its source writes it: each setting's text is the
// source's number to the panel's digits ("gain = 34.4882" shows 34.48820, "octave = -4" shows
// -4, "impulseGain = -inf" shows -inf), and the source's number typed into the host gives the
// value the preset holds.
TEST_P(FactoryPresetTest, AHostShowsEachSettingAsItsSourceWritesIt)
{
  auto instance = loaded();
  auto *c = instance->controller();
  for (const auto &[name, value] : sourceSettings(GetParam().source)) {
    const Vst::ParamID id = Synth::parameterIdOf(name);
    ASSERT_LT(int32(id), c->getParameterCount()) << name;
    const Vst::ParamValue held = c->getParamNormalized(id);
    Vst::String128 text{};
    ASSERT_EQ(c->getParamStringByValue(id, held, text), kResultOk);
    const std::string shown = text16(text);
    Vst::ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(int32(id), info), kResultOk);
    if (info.stepCount == 1) {
      EXPECT_EQ(shown, value != 0 ? "On" : "Off") << name;
    } else if (std::isinf(value) || info.stepCount > 0) {
      EXPECT_EQ(std::strtod(shown.c_str(), nullptr), value) << name << " shows " << shown;
    } else {
      EXPECT_NEAR(std::strtod(shown.c_str(), nullptr), value, 0.5e-5 * (1 + 1e-9))
        << name << " shows " << shown;
    }
    const std::string typed = std::to_string(value);
    Vst::String128 typedText{};
    std::copy(typed.begin(), typed.end(), typedText);
    Vst::ParamValue read = -1;
    ASSERT_EQ(c->getParamValueByString(id, typedText, read), kResultOk) << name << " " << typed;
    EXPECT_NEAR(read, held, 1e-9) << name << " " << typed;
  }
}

// Velocity is a level curve of 60 dB (velocity 0.5 plays 30 dB down, 0.1 plays 54 dB down) that
// leaves the timbre alone: every preset excites its network with the oscillator alone, which
// velocity scales, and none with the impulse, which it does not.
TEST_P(FactoryPresetTest, VelocityIsALevelCurveThatKeepsTheTimbre)
{
#ifdef VANTREL_SANITIZED
  GTEST_SKIP() << "renders of the whole set run in the plain build";
#endif
  auto instance = loaded();
  auto figures = [&](double velocity) {
    const auto s = Vantrel::Measure::renderNote(*instance, Note{60, velocity, 0.5, 1.5});
    return Vantrel::Measure::measure(s, 48000.0, Vantrel::Measure::noteHz(60));
  };
  const auto full = figures(1.0);
  for (const double velocity : {0.5, 0.1}) {
    const auto soft = figures(velocity);
    const double expectedDb = 60.0 * (velocity - 1.0);
    EXPECT_NEAR(soft.rmsDb - full.rmsDb, expectedDb, 1.0) << velocity;
    EXPECT_NEAR(soft.centroidHz / full.centroidHz, 1.0, 0.05) << velocity;
  }
}

INSTANTIATE_TEST_SUITE_P(, FactoryPresetTest, ::testing::ValuesIn(factoryPresets()),
                         [](const auto &info) { return presetTestName(info.param); });

} // namespace
} // namespace VantrelTest

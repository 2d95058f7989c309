// SPDX-License-Identifier: GPL-3.0-or-later
// Every factory preset, through the real module: its file holds exactly the state its source
// text describes, it loads into processor and controller, the state read back is the file's,
// and it plays within level and responds to velocity and pitch.
#include "hostfixture.hpp"

#include "host/classid.hpp"
#include "measure/analysis.hpp"
#include "measure/noterender.hpp"

#include "source/parametertable.hpp"

#include "public.sdk/source/vst/vstpresetfile.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#ifndef VANTREL_PRESET_DIR
  #error "VANTREL_PRESET_DIR must name the built preset folder"
#endif

namespace VantrelTest {
namespace {

namespace fs = std::filesystem;
using Vantrel::Measure::Note;

struct FactoryPreset {
  std::string name; // "<Group> - <Name>"
  fs::path source;
  fs::path file;
};

void PrintTo(const FactoryPreset &preset, std::ostream *out) { *out << preset.name; }

std::vector<FactoryPreset> factoryPresets()
{
  std::vector<FactoryPreset> presets;
  for (const auto &group : fs::directory_iterator(VANTREL_PRESET_SOURCE_DIR)) {
    if (!group.is_directory()) continue;
    for (const auto &source : fs::directory_iterator(group.path())) {
      if (source.path().extension() != ".txt") continue;
      const std::string name
        = group.path().filename().string() + " - " + source.path().stem().string();
      presets.push_back({name, source.path(), fs::path(VANTREL_PRESET_DIR) / (name + ".vstpreset")});
    }
  }
  std::sort(presets.begin(), presets.end(),
            [](const auto &a, const auto &b) { return a.name < b.name; });
  return presets;
}

// The source's settings as (identifier, value as the panel shows it), read plainly here so the
// check does not go through the preset compiler's own parser.
std::vector<std::pair<std::string, double>> sourceSettings(const fs::path &path)
{
  std::ifstream in(path);
  std::vector<std::pair<std::string, double>> settings;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string id, eq;
    double value = 0;
    if (fields >> id >> eq >> value) settings.push_back({id, value});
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
  EXPECT_GE(presets.size(), 16u);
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
  std::map<std::string, Vst::ParamID> idOf;
  for (int32 i = 0; i < controller->getParameterCount(); ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
    idOf[text16(info.title)] = info.id;
  }
  const auto settings = sourceSettings(GetParam().source);
  ASSERT_FALSE(settings.empty());
  for (const auto &[name, value] : settings) {
    ASSERT_TRUE(idOf.count(name)) << name;
    const Vst::ParamID id = idOf[name];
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
  for (const auto &[name, id] : idOf)
    EXPECT_DOUBLE_EQ(instance->controller()->getParamNormalized(id), controller->getParamNormalized(id))
      << name;
  std::vector<char> state;
  ASSERT_TRUE(instance->getState(state));
  EXPECT_TRUE(state == chunk) << "getState after loading differs from the file";
}

// The sound of every preset, measured: the same at any build, so it runs in the plain build only
// (the sanitizer builds, many times slower, still load every preset above).
TEST_P(FactoryPresetTest, PlaysWithinLevelAndFollowsVelocityAndPitch)
{
#ifdef VANTREL_SANITIZED
  GTEST_SKIP() << "renders of the whole set run in the plain build";
#endif
  auto instance = loaded();
  auto figures = [&](int pitch, double velocity, double seconds) {
    const auto s = Vantrel::Measure::renderNote(*instance, Note{pitch, velocity, 0.5, seconds});
    return Vantrel::Measure::measure(s, 48000.0, Vantrel::Measure::noteHz(pitch));
  };
  // Across the keyboard at full velocity: at least 1 dB below full scale (the slowest swell
  // peaks within a second).
  std::map<int, Vantrel::Measure::Figures> atFull;
  for (int pitch : {36, 48, 60, 72, 84}) {
    atFull[pitch] = figures(pitch, 1.0, 1.5);
    EXPECT_LE(atFull[pitch].peakDb, -1.0) << pitch;
  }
  const auto medium = figures(60, 0.5, 1.5);
  const auto soft = figures(60, 0.1, 1.5);
  EXPECT_GT(soft.peakDb, -60.0) << "silent at velocity 0.1";
  EXPECT_GT(atFull[60].rmsDb, medium.rmsDb + 3.0);
  EXPECT_GT(medium.rmsDb, soft.rmsDb);

  // Two octaves up moves the resonances up.
  EXPECT_GT(atFull[72].lowestPartialHz, 1.2 * atFull[48].lowestPartialHz);
}

INSTANTIATE_TEST_SUITE_P(, FactoryPresetTest, ::testing::ValuesIn(factoryPresets()),
                         [](const auto &info) {
                           std::string id;
                           for (char c : info.param.name)
                             if (std::isalnum(static_cast<unsigned char>(c))) id.push_back(c);
                           return id;
                         });

} // namespace
} // namespace VantrelTest

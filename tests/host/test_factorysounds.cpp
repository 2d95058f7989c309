// SPDX-License-Identifier: GPL-3.0-or-later
// Every factory sound played through the built module as a host plays it, held to the rules of
// its class (tools/measure/soundcheck.hpp) and to the figures its source states: a rule that
// fails or a figure that moves by more than 25 % fails the preset, but for the rules
// knownsoundfailures.txt lists for it (each of which must still fail, so the list stays true)
// and the tuning rule until the engine's tuning is mended (Measure::tuningRuleHeld). One test
// per preset, so they run side by side. When a preset fails, its strike at note 60 is written
// beside the test as a WAV to listen to and look at.
#include "factorypresets.hpp"
#include "hostfixture.hpp"

#include "host/classid.hpp"
#include "measure/noterender.hpp"
#include "measure/soundcheck.hpp"
#include "measure/soundfile.hpp"
#include "preset/presetsource.hpp"

#include <fstream>
#include <iterator>
#include <set>

#ifndef VANTREL_SOUND_FAILURE_DIR
  #error "VANTREL_SOUND_FAILURE_DIR must name where failing sounds are written"
#endif
#ifndef VANTREL_KNOWN_SOUND_FAILURES
  #error "VANTREL_KNOWN_SOUND_FAILURES must name the list of the set's known failures"
#endif

namespace VantrelTest {
namespace {

namespace fs = std::filesystem;
using Vantrel::Preset::Source;

bool readSource(const fs::path &path, Source &source, std::string &error)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return Vantrel::Preset::parse(text, path.string(), source, error);
}

// The set's loudness at note 60 as its sources state it: each sound is held within 3 LU of the
// median, and to its own stated figure, so the set stays level without measuring it all at once.
double statedMedianAt60()
{
  std::vector<double> stated;
  for (const auto &preset : factoryPresets()) {
    Source source;
    std::string error;
    if (!readSource(preset.source, source, error)) continue;
    if (const auto *f = source.info.figuresAt(60)) stated.push_back(f->loudnessLufs);
  }
  return Vantrel::Measure::median(stated);
}

// "Group - Name: rule N" lines, '#' comments: the rules a preset is known to fail.
std::set<std::pair<std::string, int>> knownFailures()
{
  std::set<std::pair<std::string, int>> known;
  std::ifstream in(VANTREL_KNOWN_SOUND_FAILURES);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    const auto colon = line.rfind(": rule ");
    if (colon == std::string::npos) continue;
    known.insert({line.substr(0, colon), std::stoi(line.substr(colon + 7))});
  }
  return known;
}

TEST(FactorySounds, TheKnownFailuresNameFactoryPresets)
{
  std::set<std::string> names;
  for (const auto &preset : factoryPresets()) names.insert(preset.name);
  for (const auto &[name, rule] : knownFailures()) {
    EXPECT_TRUE(names.count(name)) << name << " is no factory preset";
    EXPECT_TRUE(rule >= 1 && rule <= 12) << name << ": rule " << rule;
  }
}

TEST(FactorySounds, EverySourceStatesItsClassNoteRangeAndFigures)
{
  for (const auto &preset : factoryPresets()) {
    Source source;
    std::string error;
    ASSERT_TRUE(readSource(preset.source, source, error)) << error;
    const auto &info = source.info;
    EXPECT_TRUE(info.hasClass) << preset.name;
    EXPECT_GE(info.referenceNote, 0) << preset.name;
    EXPECT_GE(info.lowestNote, 0) << preset.name;
    for (int note : {36, 60, 84})
      EXPECT_TRUE(info.figuresAt(note)) << preset.name << " at " << note;
    EXPECT_FALSE(info.signatures.empty()) << preset.name << " states no signature";
  }
}

class FactorySoundTest : public ::testing::TestWithParam<FactoryPreset> {};

TEST_P(FactorySoundTest, MeetsTheRulesOfItsClassAndItsStatedFigures)
{
  Source source;
  std::string error;
  ASSERT_TRUE(readSource(GetParam().source, source, error)) << error;
  ASSERT_TRUE(source.info.hasClass) << "the source states no class";

  auto module = loadModule();
  ASSERT_TRUE(module);
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);
  ASSERT_TRUE(Vantrel::Measure::loadPreset(*instance,
                                           Vantrel::Host::processorClassUid(module->factory()),
                                           GetParam().file.string(), error))
    << error;

  const auto report =
    Vantrel::Measure::checkSound(*instance, source.info, GetParam().shortName, source.description);
  auto rules = report.rules;
  rules.push_back(
    Vantrel::Measure::loudnessRule(report.notes.at(60).loudnessLufs, statedMedianAt60()));
  bool failed = false;
  const auto known = knownFailures();
  std::set<int> knownHere, failing;
  for (const auto &[name, rule] : known)
    if (name == GetParam().name) knownHere.insert(rule);
  for (const auto &rule : rules) {
    if (rule.passed) continue;
    failing.insert(rule.rule);
    if (knownHere.count(rule.rule) || (rule.rule == 8 && !Vantrel::Measure::tuningRuleHeld)) {
      std::cout << "known failure, rule " << rule.rule << ": " << rule.text << "\n";
      continue;
    }
    ADD_FAILURE() << "rule " << rule.rule << ": " << rule.text;
    failed = true;
  }
  for (int rule : knownHere)
    EXPECT_TRUE(failing.count(rule))
      << "rule " << rule << " now passes: take it off " << VANTREL_KNOWN_SOUND_FAILURES;
  for (const auto &moved : Vantrel::Measure::movedFigures(source.info.figures, report)) {
    ADD_FAILURE() << "moved by more than 25 %: " << moved;
    failed = true;
  }
  if (failed) {
    for (const auto &line : Vantrel::Measure::statedFigures(report))
      std::cout << "measured " << Vantrel::Preset::figuresLine(line) << "\n";
    fs::create_directories(VANTREL_SOUND_FAILURE_DIR);
    const auto path = fs::path(VANTREL_SOUND_FAILURE_DIR) / (presetTestName(GetParam()) + ".wav");
    const auto strike = Vantrel::Measure::renderStrike(*instance, 60);
    std::vector<float> stereo;
    for (size_t i = 0; i < strike.left.size(); ++i)
      stereo.insert(stereo.end(), {strike.left[i], strike.right[i]});
    if (Vantrel::Measure::writeSound(path.string(), stereo, 2, strike.sampleRate))
      std::cout << "the strike at note 60 is in " << path.string() << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(, FactorySoundTest, ::testing::ValuesIn(factoryPresets()),
                         [](const auto &info) { return presetTestName(info.param); });

} // namespace
} // namespace VantrelTest

// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-demo: the phrase across several presets, as `./run.sh` renders it.
#include "renderrun.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace VantrelTest;

// The demo phrase rings from its first strike to its end: no gated gaps between the notes.
TEST(Demo, APhraseAcrossPresetsThatRingsThrough)
{
#ifdef VANTREL_SANITIZED
  GTEST_SKIP() << "ten instances over the whole phrase: the plain build renders it";
#endif
  const auto dir = scratch();
  const auto out = dir / "demo.wav";
  const std::string command = std::string("\"") + VANTREL_DEMO_PATH + "\" -o \"" + out.string()
    + "\" > \"" + (dir / "stdout.txt").string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto audio = readAudio(out);
  ASSERT_EQ(audio.channels, 2);
  ASSERT_EQ(audio.rate, 48000);
  EXPECT_TRUE(audio.finite());
  EXPECT_NEAR(20.0 * std::log10(audio.peak()), -1.0, 0.01);
  const size_t frames = audio.samples.size() / 2;
  ASSERT_GT(frames, size_t(12 * 48000));
  const size_t window = 4800; // 100 ms
  double quietest = 0;
  for (size_t at = 0; at + window <= size_t(12 * 48000); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i)
      sum += double(audio.samples[2 * i]) * audio.samples[2 * i];
    const double db = 10.0 * std::log10(sum / double(window) + 1e-30);
    quietest = at == 0 ? db : std::min(quietest, db);
  }
  EXPECT_GT(quietest, -50.0) << "a gap in the phrase";
}

} // namespace

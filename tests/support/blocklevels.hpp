// SPDX-License-Identifier: GPL-3.0-or-later
// A render kept as a stored reference: each block's RMS and one sample of it. Written as a
// table the test includes, and compared with the tolerance that lets the math libraries of
// two builds differ a little while any change of sound shows.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace VantrelTest {

struct BlockLevel {
  double rms;
  double sample;
};

// `levels` as the C++ table `declaration` (e.g. "const BlockLevel stored[blockCount]") into
// `path`, under a comment line; false when the file cannot be written.
inline bool writeBlockLevels(const char *path, const char *comment, const char *declaration,
                             const std::vector<BlockLevel> &levels)
{
  FILE *file = std::fopen(path, "w");
  if (!file) return false;
  std::fprintf(file, "// %s\n%s = {\n", comment, declaration);
  for (const auto &l : levels) std::fprintf(file, "  {%.9e, %.9e},\n", l.rms, l.sample);
  std::fprintf(file, "};\n");
  return std::fclose(file) == 0;
}

// Each block's RMS within 0.1 % of the stored one (and 1e-6 of the loudest block's), its
// sample within 0.1 % of the loudest block's RMS.
inline void expectBlockLevels(const std::vector<BlockLevel> &made, const BlockLevel *stored,
                              size_t count)
{
  double peakRms = 0;
  for (size_t b = 0; b < count; ++b) peakRms = std::fmax(peakRms, stored[b].rms);
  ASSERT_GT(peakRms, 1e-3);
  for (size_t b = 0; b < count && b < made.size(); ++b) {
    EXPECT_NEAR(made[b].rms, stored[b].rms, 1e-3 * stored[b].rms + 1e-6 * peakRms) << "block " << b;
    EXPECT_NEAR(made[b].sample, stored[b].sample, 1e-3 * peakRms) << "block " << b;
  }
}

} // namespace VantrelTest

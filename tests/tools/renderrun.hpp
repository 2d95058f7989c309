// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-render (and the demo) run as a user runs them, and what they leave: the sound file
// and the saved state.
#pragma once

#include "tests/support/toolrun.hpp"

#include "source/parametertable.hpp"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

#ifndef VANTREL_RENDER_PATH
  #error "VANTREL_RENDER_PATH must name the render tool"
#endif

namespace VantrelTest {

inline fs::path scratch() { return scratchFolder(VANTREL_SCRATCH_DIR); }

struct Run {
  int exitCode;
  std::string errorText;
};

// The render tool with `arguments` (already quoted for the shell); see runTool for the limit.
inline Run render(const std::string &arguments, const fs::path &dir, rlim_t fileSizeLimit = 0)
{
  const auto run = runTool(quoted(VANTREL_RENDER_PATH) + " " + arguments, dir, fileSizeLimit);
  return {run.exitCode, run.err};
}

struct Audio {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;
  double peak() const
  {
    double p = 0;
    for (float s : samples) p = std::max(p, double(std::fabs(s)));
    return p;
  }
  bool finite() const
  {
    for (float s : samples)
      if (!std::isfinite(s)) return false;
    return true;
  }
};

inline Audio readAudio(const fs::path &path)
{
  SF_INFO info{};
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  Audio a;
  if (!f) return a;
  a.rate = info.samplerate;
  a.channels = info.channels;
  a.samples.resize(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(f, a.samples.data(), info.frames);
  sf_close(f);
  return a;
}

// A real entry of a saved state blob at its byte offset; NaN when the file is no full state.
inline double stateValue(const fs::path &blob, size_t offset)
{
  const std::string bytes = fileBytes(blob);
  if (bytes.size() != Steinberg::Synth::stateBlobBytes) return std::nan("");
  double value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

// A raw integer entry of a saved state blob; ~0u when the file is no full state.
inline uint32_t stateInteger(const fs::path &blob, size_t offset)
{
  const std::string bytes = fileBytes(blob);
  if (bytes.size() != Steinberg::Synth::stateBlobBytes) return ~0u;
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

} // namespace VantrelTest

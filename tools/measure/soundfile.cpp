// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundfile.hpp"

#include <sndfile.h>

namespace Vantrel {
namespace Measure {

bool writeSound(const std::string &path, const std::vector<float> &interleaved, int channels,
                double sampleRate, int flacBits)
{
  const bool flac = path.size() > 5 && path.compare(path.size() - 5, 5, ".flac") == 0;
  SF_INFO info{};
  info.samplerate = int(sampleRate);
  info.channels = channels;
  info.format = flac ? (SF_FORMAT_FLAC | (flacBits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24))
                     : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  if (flac) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t frames = sf_count_t(interleaved.size()) / channels;
  const bool written = sf_writef_float(file, interleaved.data(), frames) == frames;
  return sf_close(file) == 0 && written;
}

} // namespace Measure
} // namespace Vantrel

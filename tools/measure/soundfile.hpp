// SPDX-License-Identifier: GPL-3.0-or-later
// Sound files as the tools write them: a WAV of 32-bit floats or, by the ".flac" extension, a
// FLAC of 24 (or 16) bits, written beside the target and renamed over it only when complete,
// so a failed write (a full disk included) leaves no partial file and an earlier one untouched.
#pragma once

#include "files/fileio.hpp"

#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace Vantrel {
namespace Measure {

// ".wav" or ".flac", in any case.
bool isSoundFileName(const std::string &path);

// libsndfile writes through our own I/O, so every failed write or seek is seen, whatever the
// library itself reports.
class SoundFileWriter {
public:
  SoundFileWriter() = default;
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter &) = delete;
  SoundFileWriter &operator=(const SoundFileWriter &) = delete;

  // False and one line in `error` when `path` is no .wav or .flac name or cannot be written.
  bool open(const std::string &path, int channels, double sampleRate, int flacBits,
            std::string &error);
  bool write(const float *interleaved, int64_t frames, std::string &error);
  // Closes the sound file and renames it over the target.
  bool finish(std::string &error);

private:
  std::string failure();

  std::string path;
  Files::ReplacingFile file;
  SNDFILE *sound = nullptr;
};

// The whole sound at once. False and one line in `error`.
bool writeSound(const std::string &path, const std::vector<float> &interleaved, int channels,
                double sampleRate, int flacBits, std::string &error);
bool writeSound(const std::string &path, const std::vector<float> &interleaved, int channels,
                double sampleRate, int flacBits = 24);

} // namespace Measure
} // namespace Vantrel

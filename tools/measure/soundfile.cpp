// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundfile.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Vantrel {
namespace Measure {

namespace {

// Streams interleaved float frames through libsndfile into a Files::ReplacingFile, which
// libsndfile reaches only through the callbacks below. The calls go open, then write as often as
// needed, then finish, which closes the sound before it commits the file. A writer destroyed
// without finish closes its sound but never asks for the commit. The writeSound functions run the
// same sequence for a sound held whole in memory.
bool endsWith(const std::string &s, const std::string &suffix)
{
  // The length test must come first: std::equal walks back over the whole suffix and would run
  // past the front of a shorter name.
  return s.size() >= suffix.size()
    && std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(),
                  [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The user pointer is the &file given to sf_open_virtual, so the cast is valid only for that exact
// type.
Files::ReplacingFile &fileOf(void *user) { return *static_cast<Files::ReplacingFile *>(user); }
sf_count_t length(void *user) { return fileOf(user).length(); }
sf_count_t seek(sf_count_t offset, int whence, void *user)
{
  // libsndfile expects the new position or -1, while the file's seek only tells success, so tell
  // supplies the position.
  return fileOf(user).seek(offset, whence) ? fileOf(user).tell() : -1;
}
sf_count_t read(void *data, sf_count_t count, void *user)
{
  return sf_count_t(fileOf(user).read(data, size_t(count)));
}
sf_count_t write(const void *data, sf_count_t count, void *user)
{
  // All or nothing: a failed write counts as 0 bytes, which libsndfile sees as a short write.
  return fileOf(user).write(data, size_t(count)) ? count : 0;
}
sf_count_t tell(void *user) { return fileOf(user).tell(); }
// The order is fixed by SF_VIRTUAL_IO. The table holds no per-file state, so all writers share it.
SF_VIRTUAL_IO io{&length, &seek, &read, &write, &tell};

} // namespace

bool isSoundFileName(const std::string &path)
{
  return endsWith(path, ".wav") || endsWith(path, ".flac");
}

SoundFileWriter::~SoundFileWriter()
{
  // The file member still exists here, which matters because closing can call back into it. After
  // finish, sound is null and nothing is closed twice.
  if (sound) sf_close(sound);
}

bool SoundFileWriter::open(const std::string &target, int channels, double sampleRate, int flacBits,
                           std::string &error)
{
  path = target;
  if (!isSoundFileName(path)) {
    error = "a sound file is a .wav or a .flac file: " + path;
    return false;
  }
  const bool flac = endsWith(path, ".flac");
  SF_INFO info{};
  info.samplerate = int(std::lround(sampleRate));
  info.channels = channels;
  // Any flacBits other than 16 gives 24 bits; a WAV ignores the value.
  info.format = flac ? (SF_FORMAT_FLAC | (flacBits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24))
                     : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  if (!file.open(path, error)) return false;
  sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (!sound) {
    // There is no handle to ask after a failed open, so the null handle fetches the library's
    // global error.
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Samples beyond full scale are clamped when converted to integers instead of wrapping round.
  // The float WAV needs no such conversion.
  if (flac) sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return true;
}

std::string SoundFileWriter::failure()
{
  if (file.failed()) return file.failureMessage(); // names the system's reason
  return "writing " + path + " failed: " + sf_strerror(sound);
}

bool SoundFileWriter::write(const float *interleaved, int64_t frames, std::string &error)
{
  if (!sound) {
    error = "cannot write " + path + ": not open";
    return false;
  }
  // The frame count alone is not enough: a failed seek need not shorten it, so the file's own
  // state is asked too.
  if (sf_writef_float(sound, interleaved, frames) != frames || file.failed()) {
    error = failure();
    return false;
  }
  return true;
}

bool SoundFileWriter::finish(std::string &error)
{
  if (!sound) {
    error = "cannot write " + path + ": not open";
    return false;
  }
  // Closing can still write data and header, so its result must be known before the commit. The
  // handle is gone whatever the result.
  const int closed = sf_close(sound);
  sound = nullptr;
  if (closed != 0) {
    error = file.failed() ? file.failureMessage()
                          : "writing " + path + " failed: " + sf_error_number(closed);
    return false;
  }
  return file.commit(error);
}

bool writeSound(const std::string &path, const std::vector<float> &interleaved, int channels,
                double sampleRate, int flacBits, std::string &error)
{
  SoundFileWriter writer;
  // The division drops an incomplete last frame: 7 samples in 2 channels give 3 frames. The first
  // step to fail stops the chain and leaves its message in error.
  return writer.open(path, channels, sampleRate, flacBits, error)
    && writer.write(interleaved.data(), int64_t(interleaved.size()) / channels, error)
    && writer.finish(error);
}

bool writeSound(const std::string &path, const std::vector<float> &interleaved, int channels,
                double sampleRate, int flacBits)
{
  std::string error;
  return writeSound(path, interleaved, channels, sampleRate, flacBits, error);
}

} // namespace Measure
} // namespace Vantrel

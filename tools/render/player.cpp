// SPDX-License-Identifier: GPL-3.0-or-later
#include "player.hpp"
#if VANTREL_RENDER_LV2
  #include "lv2player.hpp"
#endif
#if VANTREL_RENDER_CLAP
  #include "clapplayer.hpp"
#endif

#include "host/presetfile.hpp"
#include "source/parametertable.hpp"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace Vantrel {
namespace Render {

// Opens the player that fits a plug-in's path and turns state files into the blob that players
// load. Whatever does not fit ends in `fail`, which throws a Failure, so callers go on without
// testing results. stateFileBlob unwraps a .vstpreset, or takes raw bytes once they pass three
// checks: no other known kind, the exact size, every value in range. presetFileOf goes the other
// way, and `commit` puts finished bytes into a file opened earlier.
[[noreturn]] void fail(const std::string &message, int code) { throw Failure{message, code}; }

bool endsWith(const std::string &s, const std::string &suffix)
{
  if (s.size() < suffix.size()) return false;
  // Compared from the back; the size check above keeps the walk through `s` from running past its
  // front.
  return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

namespace {

// What a file that is no state blob is, by its first bytes; null when it is none of these.
const char *otherKindOf(const std::vector<char> &bytes)
{
  auto startsWith = [&](const char *magic) {
    const size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  if (startsWith("RIFF") || startsWith("RIFX") || startsWith("RF64")) return "a WAV (RIFF) file";
  if (startsWith("fLaC")) return "a FLAC file";
  if (startsWith("MThd")) return "a MIDI file";
  if (startsWith("OggS")) return "an Ogg file";
  if (startsWith("FORM")) return "an AIFF file";
  if (startsWith("VST3")) return "a .vstpreset (name it so)";
  // Turtle opens with a directive, a comment or a subject, after any blank.
  size_t at = startsWith("\xef\xbb\xbf") ? 3 : 0;
  while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
  // Seven characters are enough for the longest word looked for, `@prefix`. A file of nothing but
  // blanks gives an empty string, which matches none of them.
  const std::string head(bytes.data() + at, std::min<size_t>(bytes.size() - at, 7));
  if (head.rfind("@prefix", 0) == 0 || head.rfind("@base", 0) == 0 || head.rfind("PREFIX", 0) == 0
      || head.rfind("BASE", 0) == 0 || head.rfind('#', 0) == 0 || head.rfind('<', 0) == 0)
    return "an LV2 state or other Turtle (name it .ttl)";
  return nullptr;
}

// Whether every entry of a blob of the right size holds a value its parameter can take: an
// integer within its count, a real value a finite number in 0..1. Any other file of that size
// fails here, as a hundred numbers in a row of random bytes never all land in range.
bool holdsEveryValue(const std::vector<char> &blob, std::string &problem)
{
  size_t at = 0;
  for (uint32_t id = 0; id < Synth::parameterCount; ++id) {
    const Synth::ParameterRow &row = Synth::parameterRow(id);
    unsigned char bytes[8] = {};
    // The blob is packed in the order of the parameter ids, four bytes for an integer and eight
    // for a real, so one wrong size would shift every entry after it.
    const size_t size = row.scale.kind == Synth::ValueKind::integer ? 4 : 8;
    std::memcpy(bytes, blob.data() + at, size);
    at += size;
    uint64_t bits = 0;
    // Lowest byte first, whatever the machine: 02 01 00 00 gives 0x0102 = 258. For a real value
    // the same bits are then copied into a double, not converted.
    for (size_t i = 0; i < size; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
    bool ok = false;
    if (size == 4) {
      ok = bits <= row.scale.integer->getMax();
    } else {
      double v = 0;
      std::memcpy(&v, &bits, sizeof(v));
      ok = std::isfinite(v) && v >= 0.0 && v <= 1.0;
    }
    if (!ok) {
      problem = "its value for " + Synth::parameterIdentifier(id) + " is out of range";
      return false;
    }
  }
  return true;
}

} // namespace

std::vector<char> stateFileBlob(const FUID &classId, const std::string &path)
{
  std::string error;
  if (endsWith(path, ".vstpreset")) {
    Host::PresetContents contents;
    if (!Host::readPresetFileOf(classId, path, contents, error)) fail(error);
    return contents.componentState;
  }
  std::vector<char> bytes;
  if (!Files::readWholeFile(path, maxStateFileBytes, bytes, error)) fail("state file: " + error);
  // The kind is tested before the size, so that a WAV is called a WAV and not a state of the wrong
  // length.
  if (const char *kind = otherKindOf(bytes))
    fail("state file " + path + " is " + kind + ", not a Vantrel state blob");
  if (bytes.size() != Synth::stateBlobBytes)
    fail("state file " + path + " is not a complete Vantrel state (" + std::to_string(bytes.size())
         + " bytes, a state has " + std::to_string(Synth::stateBlobBytes) + ")");
  // Has to follow the size check, as holdsEveryValue reads the blob without looking at its length.
  if (!holdsEveryValue(bytes, error))
    fail("state file " + path + " is not a Vantrel state: " + error);
  return bytes;
}

std::vector<char> presetFileOf(const FUID &classId, const std::vector<char> &blob)
{
  // `owned` takes over the reference that `new` made, so the stream is released on every way out,
  // the throw included.
  auto stream = owned(new MemoryStream());
  auto state = Host::makeStream(blob);
  if (!Vst::PresetFile::savePreset(stream, classId, state))
    fail("the state could not be written as a preset");
  return std::vector<char>(stream->getData(), stream->getData() + stream->getSize());
}

void commit(Files::ReplacingFile &file, const std::vector<char> &bytes)
{
  std::string error;
  file.write(bytes.data(), bytes.size());
  if (!file.commit(error)) fail(error);
}

bool isLv2(const std::string &plugin)
{
  // Trailing slashes are dropped, as a folder's name is often typed with one: `Vantrel.lv2/`
  // counts as `Vantrel.lv2`.
  std::string p = plugin;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return endsWith(p, ".lv2");
}

std::unique_ptr<Player> openPlayer(const std::string &plugin)
{
#if VANTREL_RENDER_LV2
  if (isLv2(plugin)) {
    std::string error;
    auto player = Lv2Player::open(plugin, error);
    if (!player) fail(error);
    return player;
  }
#else
  // The name is recognised even without LV2 support, so the user learns the reason instead of
  // having the bundle tried as a VST 3 module.
  if (isLv2(plugin)) fail("this build of the tool plays no LV2 bundle", 2);
#endif
#if VANTREL_RENDER_CLAP
  if (isClap(plugin)) {
    std::string error;
    auto player = ClapPlayer::open(plugin, error);
    if (!player) fail(error);
    return player;
  }
#else
  if (endsWith(plugin, ".clap")) fail("this build of the tool plays no CLAP plug-in", 2);
#endif
  return openVst3Player(plugin);
}

} // namespace Render
} // namespace Vantrel

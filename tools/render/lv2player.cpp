// SPDX-License-Identifier: GPL-3.0-or-later
#include "lv2player.hpp"

#include "lv2/turtle.hpp"
#include "source/lv2/uris.hpp"
#include "source/parametertable.hpp"
#include "source/vst3/ids.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vantrel {
namespace Render {

namespace Uri = Steinberg::Synth::Lv2;

namespace {
std::string startFailure(double sampleRate, const std::string &error)
{
  return "the plug-in did not start at " + std::to_string(sampleRate) + " Hz: " + error;
}
uint32_t sevenBits(double value)
{
  // Rounds before clamping, so input outside 0..1 ends at 0 or 127; 0.25 gives 31.75 and so 32.
  return uint32_t(std::clamp(std::lround(value * 127.0), 0L, 127L));
}
} // namespace

std::unique_ptr<Lv2Player> Lv2Player::open(const std::string &bundle, std::string &error)
{
  std::unique_ptr<Lv2Player> self(new Lv2Player());
  self->world = Lv2Host::World::load(bundle, error);
  if (!self->world) return nullptr;
  // The bundle can load and still describe other plug-ins only. Checking here lets the later calls
  // pass `world->plugin(...)` to create without testing it again.
  if (!self->world->plugin(Uri::pluginUri)) {
    error = bundle + " holds no " + Uri::pluginUri;
    return nullptr;
  }
  return self;
}

bool Lv2Player::getState(std::vector<char> &blob)
{
  // Before the first start there is no instance to ask, so the answer comes from the state waiting
  // to be applied: a pending blob is returned as it is, and a pending Turtle text is put through a
  // temporary plug-in to get its blob.
  if (!instance) {
    if (!pendingBlob.empty()) {
      blob = pendingBlob;
      return true;
    }
    // The default patch, as a fresh plug-in holds it.
    std::string error;
    auto fresh =
      Lv2Host::Instance::create(*world, world->plugin(Uri::pluginUri), 48000.0, 64, error);
    if (!fresh) return false;
    if (!pendingTurtle.empty() && !fresh->restoreState(pendingTurtle)) return false;
    fresh->run(0);
    const auto bytes = fresh->savedProperty(Uri::stateKeyUri);
    blob.assign(bytes.begin(), bytes.end());
    // A missing or short property is a failure. `blob` has already been overwritten by then, so
    // callers must go by the return value.
    return blob.size() == Steinberg::Synth::stateBlobBytes;
  }
  const auto bytes = instance->savedProperty(Uri::stateKeyUri);
  blob.assign(bytes.begin(), bytes.end());
  return blob.size() == Steinberg::Synth::stateBlobBytes;
}

bool Lv2Player::keepState(const std::vector<char> &blob, std::string &error)
{
  if (blob.size() < Steinberg::Synth::stateBlobBytes) {
    error = "not a complete Vantrel state (" + std::to_string(blob.size()) + " bytes)";
    return false;
  }
  // Only the first stateBlobBytes are kept and anything after them is dropped. start copies from
  // this blob without checking its length, so it must never be stored shorter.
  pendingBlob.assign(blob.begin(), blob.begin() + std::ptrdiff_t(Steinberg::Synth::stateBlobBytes));
  // At most one of the two pending forms is set. Clearing the other makes the latest state given
  // the one that start applies.
  pendingTurtle.clear();
  return true;
}

bool Lv2Player::keepStateTurtle(const std::string &turtle, std::string &error)
{
  // Checked now, on a plug-in of its own, so that a bad file fails before any work.
  auto probe = Lv2Host::Instance::create(*world, world->plugin(Uri::pluginUri), 48000.0, 64, error);
  if (!probe) return false;
  if (!probe->restoreState(turtle, error)) return false;
  // Stored only once the probe has accepted the text, so a refused file leaves the earlier pending
  // state in place.
  pendingTurtle = turtle;
  pendingBlob.clear();
  return true;
}

// Only stores the blob; the plug-in receives it at the next start. An instance already running is
// not changed.
void Lv2Player::setState(const std::vector<char> &blob)
{
  std::string error;
  if (!keepState(blob, error)) fail(error);
}

void Lv2Player::loadState(const std::string &path)
{
  std::string error;
  if (endsWith(path, ".ttl")) {
    std::vector<char> bytes;
    if (!Files::readWholeFile(path, maxStateFileBytes, bytes, error)) fail("state file: " + error);
    if (!keepStateTurtle(std::string(bytes.begin(), bytes.end()), error))
      fail("state file " + path + ": " + error);
    return;
  }
  if (!keepState(stateFileBlob(Steinberg::Synth::ProcessorUID, path), error))
    fail("state file " + path + " is " + error);
}

void Lv2Player::saveState(const std::string &path, Files::ReplacingFile &file)
{
  std::vector<char> blob;
  if (!getState(blob)) fail("the plug-in did not give its state");
  if (endsWith(path, ".vstpreset")) {
    commit(file, presetFileOf(Steinberg::Synth::ProcessorUID, blob));
  } else if (endsWith(path, ".ttl")) {
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
    // name. `out/bell.ttl` becomes `bell.ttl`, and dropping four characters leaves the label
    // `bell`.
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.size() - 4);
    const std::string turtle = stateTurtle(name);
    if (turtle.empty()) fail("the plug-in did not give its state");
    commit(file, std::vector<char>(turtle.begin(), turtle.end()));
  } else {
    commit(file, blob);
  }
}

std::string Lv2Player::stateTurtle(const std::string &label)
{
  std::vector<char> blob;
  // An empty string tells the caller of failure. When getState succeeds the blob has exactly
  // stateBlobBytes, which the unchecked copy below relies on.
  if (!getState(blob)) return {};
  Steinberg::Synth::StateBlob::Bytes bytes{};
  std::memcpy(bytes.data(), blob.data(), bytes.size());
  return Lv2::stateDescription(std::string(Uri::presetUriPrefix) + "user", label, "", bytes);
}

void Lv2Player::start(double sampleRate, int32_t blockSize)
{
  std::string error;
  // Each start makes a new plug-in at the given rate and block size and releases the former one.
  // The pending state is not cleared afterwards, so another start begins from the same state
  // again.
  instance = Lv2Host::Instance::create(*world, world->plugin(Uri::pluginUri), sampleRate,
                                       uint32_t(blockSize), error);
  if (!instance) fail(startFailure(sampleRate, error));
  // The state goes in before the plug-in is activated, as a host restores a session.
  instance->deactivate();
  bool ok = true;
  std::string problem;
  if (!pendingBlob.empty()) {
    Steinberg::Synth::StateBlob::Bytes bytes{};
    std::memcpy(bytes.data(), pendingBlob.data(), bytes.size());
    // A blob is wrapped in a Turtle description first, because restoreState takes text; a loaded
    // Turtle state goes in as it was read.
    ok = instance->restoreState(Lv2::stateDescription("urn:vantrel-render:state", "", "", bytes),
                                problem);
  } else if (!pendingTurtle.empty()) {
    ok = instance->restoreState(pendingTurtle, problem);
  }
  // Runs even when the state was refused; `ok` and `problem` carry the refusal past it to the
  // check below.
  instance->activate();
  if (!ok) fail(startFailure(sampleRate, problem));
}

void Lv2Player::stop()
{
  // Does nothing before the first start. The instance is kept, so getState and saveState still
  // read the state the plug-in ended with.
  if (instance) instance->deactivate();
}

bool Lv2Player::midi(int32_t offset, std::initializer_list<uint8_t> bytes)
{
  const std::vector<uint8_t> b(bytes);
  // Negative offsets are moved to the block's start, since the cast would turn them into huge
  // times. There is no check for an instance: notes, controllers and process all need start to
  // have been called.
  return instance->midi(uint32_t(std::max<int32_t>(0, offset)), b.data(), uint32_t(b.size()));
}

bool Lv2Player::noteOn(int32_t offset, int pitch, double velocity)
{
  // A note-on of velocity 0 would be a note-off.
  const auto v = uint8_t(std::max<uint32_t>(1, sevenBits(velocity)));
  return midi(offset, {0x90, uint8_t(pitch & 0x7f), v});
}

bool Lv2Player::noteOff(int32_t offset, int pitch)
{
  return midi(offset, {0x80, uint8_t(pitch & 0x7f), 0});
}

bool Lv2Player::controller(int32_t offset, int channel, int number, double value)
{
  const auto status = uint8_t(channel & 0x0f);
  if (number == Steinberg::Synth::MidiController::pitchBend) {
    // Scales to 14 bits and sends the low seven first. A value of 0.25 gives 4095.75, rounded to
    // 4096: low byte 0, high byte 32.
    const auto bend = uint32_t(std::clamp(std::lround(value * 16383.0), 0L, 16383L));
    return midi(offset, {uint8_t(0xe0 | status), uint8_t(bend & 0x7f), uint8_t(bend >> 7)});
  }
  // The mask keeps the number a valid data byte, with the top bit clear; a set top bit would read
  // as a new status byte.
  return midi(offset, {uint8_t(0xb0 | status), uint8_t(number & 0x7f), uint8_t(sevenBits(value))});
}

void Lv2Player::process(int32_t frames) { instance->run(uint32_t(frames)); }
const float *Lv2Player::left() const { return instance->left(); }
const float *Lv2Player::right() const { return instance->right(); }

} // namespace Render
} // namespace Vantrel

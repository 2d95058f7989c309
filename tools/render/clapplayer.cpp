// SPDX-License-Identifier: GPL-3.0-or-later
#include "clapplayer.hpp"

#include "source/midi.hpp"
#include "source/parametertable.hpp"
#include "source/vst3/ids.hpp"

#include <algorithm>
#include <cmath>

namespace Vantrel {
namespace Render {

namespace {
uint8_t sevenBits(double value)
{
  // Rounds to the nearest step, then clamps, so values outside 0..1 end at 0 or 127. A value of
  // 0.5 gives 63.5, which rounds to 64.
  return uint8_t(std::clamp(std::lround(value * 127.0), 0L, 127L));
}
} // namespace

bool isClap(const std::string &plugin) { return endsWith(plugin, ".clap"); }

std::unique_ptr<ClapPlayer> ClapPlayer::open(const std::string &file, std::string &error)
{
  std::unique_ptr<ClapPlayer> self(new ClapPlayer());
  self->bundle = ClapHost::Bundle::load(file, error);
  if (!self->bundle) return nullptr;
  self->instance = ClapHost::Instance::create(*self->bundle, clapPluginId, error);
  if (!self->instance) return nullptr;
  const uint32_t dialects = self->instance->noteDialects();
  // The two flags steer all later events. A plug-in with both dialects gets its notes as CLAP
  // events and its controllers as MIDI; with MIDI alone the notes become MIDI too; with CLAP notes
  // alone a controller fails the render.
  self->clapNotes = dialects & CLAP_NOTE_DIALECT_CLAP;
  self->midiInput = dialects & CLAP_NOTE_DIALECT_MIDI;
  if (!self->clapNotes && !self->midiInput) {
    error = file + ": the plug-in takes no notes";
    return nullptr;
  }
  return self;
}

// The instance ends before its file.
ClapPlayer::~ClapPlayer() { instance.reset(); }

void ClapPlayer::checkThreads()
{
  // Only the first fault goes into the message. start, stop and process each end with this check,
  // so a fault surfaces at the latest after the block in which it happened.
  const auto faults = instance->faults();
  if (!faults.empty()) fail("the plug-in broke the CLAP rules: " + faults.front());
}

bool ClapPlayer::getState(std::vector<char> &blob)
{
  std::vector<uint8_t> bytes;
  std::string error;
  if (!instance->saveState(bytes, error)) return false;
  blob.assign(bytes.begin(), bytes.end());
  return true;
}

void ClapPlayer::setState(const std::vector<char> &blob)
{
  std::string error;
  if (!instance->loadState(std::vector<uint8_t>(blob.begin(), blob.end()), error))
    fail("the plug-in refused the state");
}

void ClapPlayer::loadState(const std::string &path)
{
  if (endsWith(path, ".ttl")) fail("an LV2 state is for the LV2 bundle (--plugin Vantrel.lv2)", 2);
  const auto blob = stateFileBlob(Steinberg::Synth::ProcessorUID, path);
  std::string error;
  if (!instance->loadState(std::vector<uint8_t>(blob.begin(), blob.end()), error))
    fail("state file " + path + " is not a complete Vantrel state");
}

void ClapPlayer::saveState(const std::string &path, Files::ReplacingFile &file)
{
  std::vector<char> blob;
  if (!getState(blob)) fail("the plug-in did not give its state");
  if (endsWith(path, ".vstpreset"))
    commit(file, presetFileOf(Steinberg::Synth::ProcessorUID, blob));
  else commit(file, blob);
}

void ClapPlayer::start(double sampleRate, int32_t blockSize)
{
  // A render is offline, as the VST 3 face is told.
  instance->setRenderMode(true);
  std::string error;
  // The block size is the largest block the plug-in is prepared for, so later calls to process
  // must not ask for more frames than this.
  if (!instance->activate(sampleRate, 1, uint32_t(blockSize), error))
    fail("the plug-in did not start at " + std::to_string(sampleRate) + " Hz: " + error);
  checkThreads();
}

void ClapPlayer::stop()
{
  instance->deactivate();
  checkThreads();
}

bool ClapPlayer::noteOn(int32_t offset, int pitch, double velocity)
{
  // The mask keeps the key within 0..127, which also makes it a valid index into `held`.
  const auto key = int16_t(pitch & 0x7f);
  // A negative offset is moved to the block's start. Cast directly, -1 would become 4294967295.
  const auto time = uint32_t(std::max<int32_t>(0, offset));
  // In MIDI a note-on of velocity 0 means note-off, so a very soft note is raised to 1: a velocity
  // of 0.003 rounds to 0 and is sent as 1.
  if (!clapNotes)
    return instance->midi(time, 0x90, uint8_t(key), std::max<uint8_t>(1, sevenBits(velocity)));
  const int32_t id = nextNoteId;
  // Wraps to 0 before the counter can overflow. Ids must stay non-negative, because -1 stands for
  // "no id" in noteOff.
  nextNoteId = nextNoteId == INT32_MAX ? 0 : nextNoteId + 1;
  held[size_t(key)].push_back(id);
  return instance->noteOn(time, key, velocity, id);
}

bool ClapPlayer::noteOff(int32_t offset, int pitch)
{
  const auto key = int16_t(pitch & 0x7f);
  const auto time = uint32_t(std::max<int32_t>(0, offset));
  if (!clapNotes) return instance->midi(time, 0x80, uint8_t(key), 0);
  // The oldest note of the pitch, as MIDI ends them; a pitch not held goes without an id.
  auto &ids = held[size_t(key)];
  int32_t id = -1;
  if (!ids.empty()) {
    // noteOn appends at the back, so the front is the oldest. If pitch 60 is struck twice with ids
    // 0 and 1, the first note-off ends 0 and the second ends 1.
    id = ids.front();
    ids.pop_front();
  }
  return instance->noteOff(time, key, 0.0, id);
}

bool ClapPlayer::controller(int32_t offset, int channel, int number, double value)
{
  const auto time = uint32_t(std::max<int32_t>(0, offset));
  if (!midiInput) fail("the plug-in takes no MIDI: its controllers cannot be played");
  const auto status = uint8_t(channel & 0x0f);
  if (number == Steinberg::Synth::MidiController::pitchBend) {
    // The wheel has 14 bits, sent low seven first. The middle, 0.5, gives 8191.5, which rounds to
    // 8192: low byte 0, high byte 64, the MIDI centre.
    const auto bend = uint32_t(std::clamp(std::lround(value * 16383.0), 0L, 16383L));
    return instance->midi(time, uint8_t(0xe0 | status), uint8_t(bend & 0x7f), uint8_t(bend >> 7));
  }
  // These messages end the notes without a note-off for each, so their ids are forgotten here.
  // Otherwise the next note-off of a pitch would carry an ended note's id and leave the newer note
  // sounding.
  if (number == Steinberg::Synth::Midi::allSoundOff
      || number == Steinberg::Synth::Midi::allNotesOff)
    for (auto &ids : held) ids.clear();
  return instance->midi(time, uint8_t(0xb0 | status), uint8_t(number & 0x7f), sevenBits(value));
}

void ClapPlayer::process(int32_t frames)
{
  std::string error;
  if (!instance->process(uint32_t(frames), error)) fail(error);
  // The main thread's turn between blocks, as a host's.
  instance->idle();
  // Comes after idle, so a fault made during either the block or the main thread's turn is caught.
  checkThreads();
}

const float *ClapPlayer::left() const { return instance->left(); }
const float *ClapPlayer::right() const { return instance->right(); }

} // namespace Render
} // namespace Vantrel

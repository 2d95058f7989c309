// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's side of the CLAP face: Vantrel.clap played through the project's CLAP host
// with the events the renderer plays into the other faces, as a CLAP host sends them: notes as
// CLAP note events with note ids, controllers and the wheel as MIDI. Blocks run on the host's
// audio thread; a call the plug-in makes on the wrong thread fails the render. The state is
// the blob all three faces share.
#pragma once

#include "claphost/claphost.hpp"
#include "player.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel {
namespace Render {

// The plug-in's id in the file.
constexpr const char *clapPluginId = "example.mirelo.vantrel";

// Whether `plugin` names a CLAP plug-in file (ending in .clap).
bool isClap(const std::string &plugin);

class ClapPlayer final : public Player {
public:
  // Null and one line in `error` when the file holds no Vantrel.
  static std::unique_ptr<ClapPlayer> open(const std::string &file, std::string &error);
  ~ClapPlayer() override;

  bool getState(std::vector<char> &blob) override;
  void setState(const std::vector<char> &blob) override;
  // A blob or a .vstpreset.
  void loadState(const std::string &path) override;
  void start(double sampleRate, int32_t blockSize) override;
  void stop() override;

  bool noteOn(int32_t offset, int pitch, double velocity) override;
  bool noteOff(int32_t offset, int pitch) override;
  // A controller 0..127 or the wheel (129) on `channel`, its value 0..1, as MIDI.
  bool controller(int32_t offset, int channel, int number, double value) override;
  void process(int32_t frames) override;
  const float *left() const override;
  const float *right() const override;
  // The blob, as a CLAP host saves it, or a .vstpreset of it.
  void saveState(const std::string &path, Files::ReplacingFile &file) override;

private:
  ClapPlayer() = default;
  // Fails with the first call the host saw on the wrong thread.
  void checkThreads();

  std::unique_ptr<ClapHost::Bundle> bundle;
  std::unique_ptr<ClapHost::Instance> instance;
  bool clapNotes = true;
  bool midiInput = true;
  int32_t nextNoteId = 0;
  std::array<std::deque<int32_t>, 128> held; // the ids of notes not ended yet, per pitch
};

} // namespace Render
} // namespace Vantrel

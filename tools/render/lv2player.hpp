// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's side of the LV2 face: the bundle played through lilv with the events the
// renderer plays into the VST 3 face, as an LV2 host would send them (notes and controllers as
// MIDI bytes), and the state as the blob both faces share. A velocity or controller value is
// MIDI's 7 bits here, the wheel its 14.
#pragma once

#include "lv2host/lv2host.hpp"
#include "player.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel {
namespace Render {

class Lv2Player final : public Player {
public:
  // Null and one line in `error` when the bundle holds no Vantrel.
  static std::unique_ptr<Lv2Player> open(const std::string &bundle, std::string &error);

  // The state blob. Before `start` it is kept and given to the plug-in as it starts.
  bool getState(std::vector<char> &blob) override;
  void setState(const std::vector<char> &blob) override;
  // A blob, a .vstpreset or an LV2 state (.ttl), before `start`.
  void loadState(const std::string &path) override;
  void start(double sampleRate, int32_t blockSize) override;
  void stop() override;

  // Inside the next block. False when the block's MIDI buffer is full.
  bool noteOn(int32_t offset, int pitch, double velocity) override;
  bool noteOff(int32_t offset, int pitch) override;
  // A controller 0..127 or the wheel (129) on `channel`, its value 0..1.
  bool controller(int32_t offset, int channel, int number, double value) override;
  void process(int32_t frames) override;
  const float *left() const override;
  const float *right() const override;
  // A blob, a .vstpreset, or an LV2 state as an LV2 host saves it: every port and the blob.
  void saveState(const std::string &path, Files::ReplacingFile &file) override;

private:
  Lv2Player() = default;
  bool keepState(const std::vector<char> &blob, std::string &error);
  // An LV2 state (a preset's or a saved one's Turtle), before `start`.
  bool keepStateTurtle(const std::string &turtle, std::string &error);
  std::string stateTurtle(const std::string &label);
  bool midi(int32_t offset, std::initializer_list<uint8_t> bytes);

  std::unique_ptr<Lv2Host::World> world;
  std::unique_ptr<Lv2Host::Instance> instance;
  std::vector<char> pendingBlob;
  std::string pendingTurtle;
};

} // namespace Render
} // namespace Vantrel

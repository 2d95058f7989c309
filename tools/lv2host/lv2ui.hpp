// SPDX-License-Identifier: GPL-3.0-or-later
// The host's side of an LV2 X11 UI: the UI binary loaded as a host loads it, embedded in a
// window the caller gives, with the features hosts offer (parent, idle calls, resize, touch,
// the scale factor), its port writes and gestures recorded, and host-side port values sent to
// it.
#pragma once

#include "lv2host.hpp"

#include <lv2/atom/atom.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel {
namespace Lv2Host {

class UiInstance {
public:
  // What the UI did, in order: a port written, a gesture on a port begun or ended (ui:touch).
  struct Record {
    enum class Kind { write, grab, release };
    Kind kind;
    uint32_t port;
    float value; // write only
  };

  // The plug-in's first X11 UI, in `parentWindow`. Null and one line in `error` on failure.
  static std::unique_ptr<UiInstance> create(World &world, const LilvPlugin *plugin,
                                            uintptr_t parentWindow, std::string &error,
                                            float scaleFactor = 1.0f);
  ~UiInstance();
  UiInstance(const UiInstance &) = delete;
  UiInstance &operator=(const UiInstance &) = delete;

  // The UI's own window.
  uintptr_t widget() const { return uiWidget; }
  // One idle call; false when the UI asks to be closed.
  bool idle();
  // A port's value as the host has it, sent to the UI.
  void portEvent(uint32_t port, float value);
  // Each event of what the plug-in wrote to its atom output `port`, sent to the UI as hosts
  // send them (atom:eventTransfer, the event's body).
  void forward(uint32_t port, const LV2_Atom_Sequence &events);
  // Anything at all, as a careless host might send it.
  void rawEvent(uint32_t port, uint32_t size, uint32_t format, const void *buffer);
  uint32_t eventTransfer() const { return eventTransferType; }

  const std::vector<Record> &records() const { return log; }
  void clearRecords() { log.clear(); }
  int resizeWidth = 0, resizeHeight = 0, resizeCount = 0;

private:
  UiInstance() = default;

  void *library = nullptr;
  const LV2UI_Descriptor *descriptor = nullptr;
  LV2UI_Handle handle = nullptr;
  const LV2UI_Idle_Interface *idleInterface = nullptr;
  uintptr_t uiWidget = 0;
  uint32_t eventTransferType = 0;
  std::vector<Record> log;
  LV2UI_Resize resize{};
  LV2UI_Touch touch{};
  float scale = 1.0f;
  std::vector<LV2_Options_Option> options;
  std::vector<LV2_Feature> featureStore;
  std::vector<const LV2_Feature *> features;
};

} // namespace Lv2Host
} // namespace Vantrel
